#include "settings/TGlobal.h"

#include "settings/CatalogueSection.h"
#include "settings/IniFile.h"
#include "settings/MotionSection.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

TGlobal *GlobalSettings = nullptr;

namespace {

// Read from "judge" but written to "Judge": names match without regard to
// case, so both address the same section, and a new file gets "[Judge]".
const QString readSection = QStringLiteral("judge");
const QString writeSection = QStringLiteral("Judge");
const QString networkSection = QStringLiteral("NetworkCameras");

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
    networkCameras.clear();
    const int count = std::clamp(ini.readString(networkSection, QStringLiteral("Count"), QStringLiteral("0")).toInt(),
                                 0, mostNetworkCameras);
    for (int n = 1; n <= count; ++n) {
        NetworkCamera camera{ini.readString(networkSection, QStringLiteral("Name%1").arg(n), QString()).trimmed(),
                             ini.readString(networkSection, QStringLiteral("Url%1").arg(n), QString()).trimmed()};
        if (camera.url.isEmpty())
            continue;
        if (camera.name.isEmpty())
            camera.name = QStringLiteral("网络摄像头%1").arg(n);
        networkCameras.append(camera);
    }
    networkCamerasInFile_ = count;
    motion = readMotionSection(ini);
    motionInFile_ = ini.hasSection(motionSectionName());
    catalogue = readCatalogueSection(ini);
    catalogueInFile_ = ini.hasSection(catalogueSectionName());
    pathMappingsInFile_ = pathMappingsInFile(ini);
    passwordInFile_ = catalogueSectionHasPassword(ini);
}

void TGlobal::SaveSettings()
{
    // One write for all keys: a big settings file (other programs' sections are
    // kept) is read and written once, not once per key.
    QList<IniFile::Entry> entries;
    for (const SettingsKey &key : settingsKeys())
        entries.append({writeSection, QString::fromUtf8(key.name), this->*key.field});
    // No section for a program that never had a network camera.
    const qsizetype cameras = std::min<qsizetype>(networkCameras.size(), mostNetworkCameras);
    if (cameras > 0 || networkCamerasInFile_ > 0) {
        entries.append({networkSection, QStringLiteral("Count"), QString::number(cameras)});
        for (int n = 1; n <= std::max<int>(cameras, networkCamerasInFile_); ++n) {
            const bool kept = n <= cameras;
            entries.append({networkSection, QStringLiteral("Name%1").arg(n), kept ? networkCameras[n - 1].name : QString()});
            entries.append({networkSection, QStringLiteral("Url%1").arg(n), kept ? networkCameras[n - 1].url : QString()});
        }
    }
    // Nor for one whose motion detection was never changed from the defaults.
    const bool writesMotion = motionInFile_ || motion != MotionOptions{};
    if (writesMotion)
        entries.append(motionSectionEntries(motion));
    // The catalogue's section likewise, so a settings file of a workstation
    // on the local file stays byte for byte as it was.
    const bool writesCatalogue = catalogueInFile_ || catalogue != CatalogueOptions{};
    if (writesCatalogue) {
        entries.append(catalogueSectionEntries(catalogue, pathMappingsInFile_));
        // A password typed into the file by hand is never used, and must not
        // stay readable by every operator.
        if (passwordInFile_)
            entries.append({catalogueSectionName(), cataloguePasswordKey(), QString()});
    }
    IniFile(IniFileName, storage_).writeEntries(entries);
    networkCamerasInFile_ = int(cameras);
    motionInFile_ = writesMotion;
    catalogueInFile_ = writesCatalogue;
    pathMappingsInFile_ = writesCatalogue ? int(std::min<qsizetype>(catalogue.pathMappings.size(), mostPathMappings)) : 0;
    passwordInFile_ = false;
}
