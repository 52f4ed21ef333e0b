/*
 * Works out where the program folder is, always with a trailing slash, and derives the settings
 * and catalogue file names from it.
 */
#include "app/ProgramPaths.h"

#include "catalogue/Tdbhouse.h"
#include "settings/TGlobal.h"

#include <QDir>
#include <QFileInfo>

ProgramPaths ProgramPaths::of(const QString &executablePath, const QString &stateFolder)
{
    ProgramPaths paths;
    paths.programFolder = stateFolder.isEmpty() ? QFileInfo(executablePath).absolutePath() : stateFolder;
    // The derived file names below rely on this slash.
    if (!paths.programFolder.endsWith(u'/'))
        paths.programFolder += u'/';
    paths.settingsFile = TGlobal::iniFileNameFor(executablePath, paths.programFolder);
    paths.catalogueFile = Tdbhouse::catalogueFilePath(paths.programFolder);
    return paths;
}
