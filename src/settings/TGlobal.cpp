#include "settings/TGlobal.h"

#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

TGlobal *GlobalSettings = nullptr;

namespace {

// Read from "judge" but written to "Judge": names match without regard to
// case, so both address the same section, and a new file gets "[Judge]".
const QString readSection = QStringLiteral("judge");
const QString writeSection = QStringLiteral("Judge");

} // namespace

TGlobal::TGlobal(const QString &iniFileName, std::shared_ptr<IniStorage> storage)
    : IniFileName(iniFileName), storage_(std::move(storage))
{
    LoadSettings();
}

QString TGlobal::iniFileNameFor(const QString &executablePath)
{
    const QFileInfo executable(executablePath);
    QString name = executable.fileName();
    // A leading dot marks a hidden file, not an extension.
    const qsizetype lastDot = name.lastIndexOf(u'.');
    if (lastDot > 0)
        name.truncate(lastDot);
    return QDir(executable.path()).filePath(name + QStringLiteral(".ini"));
}

QString TGlobal::iniFileNameFor(const QString &executablePath, const QString &programFolder)
{
    return QDir(programFolder).filePath(QFileInfo(iniFileNameFor(executablePath)).fileName());
}

void TGlobal::LoadSettings()
{
    const IniFile ini(IniFileName, storage_);
    for (const SettingsKey &key : settingsKeys())
        this->*key.field = ini.readString(readSection, QString::fromUtf8(key.name),
                                          QString::fromUtf8(key.defaultValue));
}

void TGlobal::SaveSettings()
{
    // One write for all keys: a big settings file (other programs' sections are
    // kept) is read and written once, not once per key.
    QList<std::pair<QString, QString>> keysAndValues;
    for (const SettingsKey &key : settingsKeys())
        keysAndValues.append({QString::fromUtf8(key.name), this->*key.field});
    IniFile(IniFileName, storage_).writeStrings(writeSection, keysAndValues);
}
