/*
 * Translates between the keys of the [Motion] section and MotionOptions, using the same key names
 * for reading and for writing. Camera n, from 1 to MotionOptions::cameras, uses the key Excluded
 * followed by n and slot n-1 of excluded.
 */
#include "settings/MotionSection.h"

#include "settings/ExcludedAreas.h"

namespace {

const QString enabledKey = QStringLiteral("Enabled");
const QString sensitivityKey = QStringLiteral("Sensitivity");

QString excludedKey(int camera)
{
    return QStringLiteral("Excluded%1").arg(camera);
}

} // namespace

QString motionSectionName()
{
    return QStringLiteral("Motion");
}

QString sensitivityName(MotionSensitivity sensitivity)
{
    switch (sensitivity) {
    case MotionSensitivity::Low:
        return QStringLiteral("Low");
    case MotionSensitivity::High:
        return QStringLiteral("High");
    case MotionSensitivity::Medium:
        break;
    }
    // Medium and any value outside the three cases end here.
    return QStringLiteral("Medium");
}

MotionSensitivity sensitivityFromName(const QString &name)
{
    // Trimmed and compared without regard to case, so " high " gives High; the empty default of a
    // missing key matches no name and gives Medium.
    for (MotionSensitivity sensitivity : {MotionSensitivity::Low, MotionSensitivity::Medium, MotionSensitivity::High})
        if (name.trimmed().compare(sensitivityName(sensitivity), Qt::CaseInsensitive) == 0)
            return sensitivity;
    return MotionSensitivity::Medium;
}

MotionOptions readMotionSection(const IniFile &ini)
{
    const QString section = motionSectionName();
    MotionOptions options;
    // Only "0" turns detection off: a value nobody understands keeps the default.
    options.enabled = ini.readString(section, enabledKey, QStringLiteral("1")) != QStringLiteral("0");
    options.sensitivity = sensitivityFromName(ini.readString(section, sensitivityKey, QString()));
    for (int camera = 1; camera <= MotionOptions::cameras; ++camera)
        options.excluded[camera - 1] = excludedAreasFromText(ini.readString(section, excludedKey(camera), QString()));
    return options;
}

QList<IniFile::Entry> motionSectionEntries(const MotionOptions &options)
{
    const QString section = motionSectionName();
    // Every Excluded key is written, an empty one for a camera without areas, so areas removed
    // since the last save do not stay in the file.
    QList<IniFile::Entry> entries{
        {section, enabledKey, options.enabled ? QStringLiteral("1") : QStringLiteral("0")},
        {section, sensitivityKey, sensitivityName(options.sensitivity)},
    };
    for (int camera = 1; camera <= MotionOptions::cameras; ++camera)
        entries.append({section, excludedKey(camera), excludedAreasText(options.excluded[camera - 1])});
    return entries;
}
