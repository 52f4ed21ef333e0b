/*
 * Turns a command line into a ProgramOptions. parseCommandLine first drops the options Qt takes
 * for itself, together with their values, and passes the remaining words to parse. parse fills the
 * fields in one pass and stops at the first error, leaving a one-line reason in error; fields set
 * before that error stay set. helpText is independent of both and only formats the usage with the
 * two file paths.
 */
#include "app/ProgramOptions.h"

ProgramOptions ProgramOptions::parse(const QStringList &arguments)
{
    ProgramOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.showHelp = true;
        } else if (argument == "--virtual-cameras" || argument.startsWith("--virtual-cameras=")) {
            QString value;
            if (argument.contains('=')) {
                // Everything after the first '=' is the value: "--virtual-cameras=3" gives "3",
                // and "--virtual-cameras=" gives an empty value, which the check below rejects.
                value = argument.section('=', 1);
            } else if (i + 1 < arguments.size()) {
                // The ++i consumes the value so the loop does not read it as an option of its own.
                value = arguments[++i];
            } else {
                options.error = QStringLiteral("--virtual-cameras needs a number from 1 to 4");
                return options;
            }
            bool ok = false;
            const int count = value.toInt(&ok);
            // toInt fails on "x" or "" and "5" is out of range; both end parsing with the
            // offending value quoted.
            if (!ok || count < 1 || count > 4) {
                options.error = QStringLiteral("--virtual-cameras needs a number from 1 to 4, not \"%1\"").arg(value);
                return options;
            }
            options.virtualCameras = count;
        } else if (argument == "--still-scene") {
            options.stillScene = true;
        } else {
            // Any other word, a bare positional one included, is an error, and the arguments after
            // it are not looked at.
            options.error = QStringLiteral("unknown option \"%1\" (try --help)").arg(argument);
            return options;
        }
    }
    return options;
}

ProgramOptions ProgramOptions::parseCommandLine(const QStringList &arguments)
{
    // Qt's own options that take a value; the others are single words.
    static const QStringList qtOptionsWithValue = {
        "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-geometry",
        "-qwindowtitle", "-title", "-qwindowicon", "-icon", "-display", "-session", "-style", "-stylesheet"};
    static const QStringList qtWords = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    QStringList ours;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (qtOptionsWithValue.contains(argument)) {
            // Skips the value as well: "-platform offscreen" drops both words. At the end of the
            // list, the increment simply ends the loop.
            ++i;
        } else if (qtWords.contains(argument) || argument.startsWith("-qmljsdebugger=")
                   || argument.startsWith("-style=") || argument.startsWith("-stylesheet=")) {
            // taken by Qt
        } else {
            ours << argument;
        }
    }
    return parse(ours);
}

QString ProgramOptions::helpText(const QString &settingsFile, const QString &catalogueFile)
{
    return QStringLiteral(
        "Usage: Kamvist [--virtual-cameras N [--still-scene]] [Qt options]\n"
        "Video surveillance for one to four USB cameras: live view, continuous recording,\n"
        "a catalogue of the recordings, snapshots.\n"
        "\n"
        "  --virtual-cameras N   add N test-pattern cameras (1 to 4) after the real ones\n"
        "  --still-scene         the test cameras show a still scene that a figure crosses\n"
        "                        every 10 s, to try motion detection\n"
        "  --help                show this text\n"
        "\n"
        "Settings: %1\n"
        "Catalogue: %2\n")
        .arg(settingsFile, catalogueFile);
}
