#pragma once

#include "common/CatalogueOptions.h"
#include "common/MotionOptions.h"
#include "common/NetworkCamera.h"
#include "settings/IniStorage.h"

#include <QList>
#include <QString>
#include <memory>

// The program's settings: one text field per key of the settings file beside
// the executable, named after its key. Values are held exactly as read; the
// code that uses a value compares it as a whole string ("1", "Y", ...).
class TGlobal
{
public:
    // Settings file at iniFileName, read and written through storage. Loads
    // the settings; throws AppError when the file must not be used (a link
    // planted in a folder others can write).
    explicit TGlobal(const QString &iniFileName,
                     std::shared_ptr<IniStorage> storage = std::make_shared<DiskIniStorage>());

    // No save here: a save can throw, and a destructor must not. The program
    // entry calls SaveSettings itself at the end of the run.
    ~TGlobal() = default;

    // The executable's folder + its file name less its last extension + ".ini".
    static QString iniFileNameFor(const QString &executablePath);
    // The same name in programFolder, where the program keeps what it writes.
    static QString iniFileNameFor(const QString &executablePath, const QString &programFolder);

    // Reads all keys from the file, each with its default when missing.
    void LoadSettings();
    // Writes all keys to the file in one write; when it is refused the
    // AppError propagates and the file stays as it was.
    void SaveSettings();

    QString IniFileName;

    QString server_name;
    QString strdrive;
    QString strw1;
    QString strh1;
    QString strkjqy;
    QString strjrjk;
    QString strzxh;
    QString strqpxs;
    QString stremail;
    QString strtell;
    QString strqvklj;
    QString strqyemail;
    QString strgs;
    QString strfbl;
    QString strysbl;
    QString strjrmm;
    QString strsfbj;
    QString strsfbcsp;   // "1": recording follows monitoring
    QString strjp;
    QString strstsl;     // camera count, "1" to "4"
    QString strbcpathz;  // save folder, ends with "/"
    QString strqxd;      // video bit rate in kbit/s
    QString strdelz;     // "Y": delete the oldest recordings when the disk runs low
    QString strqyjkz;    // "Y": start monitoring by itself after start-up

    // Section [NetworkCameras]: Count, then NameN and UrlN for N = 1..Count.
    QList<NetworkCamera> networkCameras;

    // Section [Motion]: Enabled, Sensitivity, Excluded1..Excluded4.
    MotionOptions motion;

    // Section [Catalogue]: the local file or a server, this workstation's
    // name and where other workstations' recordings are mounted here.
    CatalogueOptions catalogue;

private:
    std::shared_ptr<IniStorage> storage_;
    // How many network cameras the file held when last read or written: the
    // keys of cameras removed since are emptied at the next save.
    int networkCamerasInFile_ = 0;
    // Whether the file has a [Motion] section: once it has, it is written
    // at every save, so defaults set again replace what the file says.
    bool motionInFile_ = false;
    // The same for [Catalogue], with how many path mappings it counted and
    // whether someone wrote a password into it (emptied at the next save).
    bool catalogueInFile_ = false;
    int pathMappingsInFile_ = 0;
    bool passwordInFile_ = false;
};

// The one settings object of the program, set by the program entry before the
// first window is made; nullptr until then.
extern TGlobal *GlobalSettings;
