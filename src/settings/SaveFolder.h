#pragma once

#include "settings/TGlobal.h"

// The save folder (strbcpathz); an empty one becomes the program's folder
// (with its trailing "/") and stays so in the settings.
inline QString saveFolderOrDefault(TGlobal &settings, const QString &programFolder)
{
    if (settings.strbcpathz.isEmpty())
        settings.strbcpathz = programFolder;
    return settings.strbcpathz;
}

// What recording and snapshot names start with: the save folder as written,
// taken against the program's folder when it is relative (the program's folder
// itself when empty), with the links in its existing folder part resolved, so
// that the catalogue holds absolute paths without links that the deletion rule
// accepts. Names are still made by plain concatenation, so "/srv/rec" (no
// trailing "/") gives names like "/srv/rec20261211083005_1.mpg".
QString recordingPrefix(const QString &saveFolder, const QString &programFolder);

// The list of save-folder prefixes the program has recorded into, kept in its folder.
QString recordingFoldersListFile(const QString &programFolder);
