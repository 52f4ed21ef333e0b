#pragma once

#include <QString>

// Where the program keeps what it writes and reads back. A build tree and the
// portable folder keep it beside the executable; the packaged program, whose
// folder only root may write, keeps it in the state folder built into it.
struct ProgramPaths
{
    QString programFolder; // with a trailing "/"
    QString settingsFile;
    QString catalogueFile;

    // stateFolder: empty for "beside the executable".
    static ProgramPaths of(const QString &executablePath, const QString &stateFolder);
};
