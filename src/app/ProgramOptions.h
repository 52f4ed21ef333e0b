#pragma once

#include <QString>
#include <QStringList>

// The program's own command-line options (Qt takes its own, such as -platform, first).
struct ProgramOptions
{
    int virtualCameras = 0; // 0 to 4; 0 means none
    bool stillScene = false; // virtual cameras show a still scene a figure crosses every 10 s
    bool showHelp = false;
    QString error;          // non-empty: a one-line reason; the program exits with code 2

    static ProgramOptions parse(const QStringList &arguments); // arguments without the program name
    // The same, on the raw command line before Qt has taken its own options out
    // (-platform offscreen, -style fusion, ...), so errors are found before Qt starts.
    static ProgramOptions parseCommandLine(const QStringList &arguments);
    // The usage, with where this program keeps its settings and its catalogue.
    static QString helpText(const QString &settingsFile, const QString &catalogueFile);
};
