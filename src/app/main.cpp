// Program entry: options, the settings object, the windows in their order, the
// message loop, and at the end the settings file.
#include "common/AppError.h"
#include "common/Clock.h"
#include "app/ChineseTranslation.h"
#include "app/ProgramOptions.h"
#include "app/ProgramPaths.h"
#include "app/SingleInstance.h"
#include "app/QtPrompter.h"
#include "app/ProgramWindows.h"
#include "app/UnixSignals.h"
#include "monitor/capture/SystemCaptureBackend.h"
#include "monitor/capture/ui/DevicePropertyDialog.h"
#include "common/DesktopOpener.h"
#include "common/DiskSpace.h"
#include "settings/ui/SettingsDialog.h"
#include "settings/TGlobal.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Without a display Qt would abort with a stack of platform-plugin messages.
bool hasDisplayOrPlatform(int argc, char **argv)
{
    // Qt reads its platform from the command line, so an exact "-platform" argument counts as a
    // display even when no display variable is set; index 1 onward skips the program name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            return true;
    }
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        // A variable that is set but empty counts as unset, so DISPLAY="" alone still leads to the
        // refusal below.
        const char *value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
}

void printLine(FILE *stream, const QString &text)
{
    // The text goes out in the locale's 8-bit encoding with a newline added, so the Chinese
    // messages print as the terminal expects.
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

// The packaged program is built with its state folder; any other build keeps
// its state beside the executable.
#ifdef KAMVIST_STATE_FOLDER
const QString stateFolder = QStringLiteral(KAMVIST_STATE_FOLDER);
#else
const QString stateFolder;
#endif

} // namespace

int main(int argc, char **argv)
{
    // Options are parsed from the raw arguments before any QApplication exists, so a bad option or
    // a help request needs no display.
    QStringList commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine << QString::fromLocal8Bit(argv[i]);
    const ProgramOptions options = ProgramOptions::parseCommandLine(commandLine);
    // The paths are resolved before the option check because the help text names the settings and
    // catalogue files; the executable's real location comes from the /proc/self/exe link.
    const ProgramPaths paths = ProgramPaths::of(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), stateFolder);
    // Exit codes: 2 for a bad command line, 1 for a failure at start, and 0 for help or for a
    // second start.
    if (!options.error.isEmpty()) {
        printLine(stderr, "Kamvist: " + options.error);
        return 2;
    }
    if (options.showHelp) {
        std::fputs(ProgramOptions::helpText(paths.settingsFile, paths.catalogueFile).toLocal8Bit().constData(), stdout);
        return 0;
    }
    // This is checked before QApplication is constructed, because constructing it without a
    // platform is what aborts.
    if (!hasDisplayOrPlatform(argc, argv)) {
        printLine(stderr, "Kamvist needs a desktop: start it in a graphical session, or under xvfb-run.");
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("Kamvist");
    // Closing windows does not end the program; it ends only through fmain's closed signal
    // (connected below), for example after a tray exit.
    QApplication::setQuitOnLastWindowClosed(false);
    installQtChineseTranslation(app);
    // Before anything is read or written: a second start touches no file.
    SingleInstance instance(paths.programFolder);
    // Every outcome other than First returns before any settings are read.
    switch (instance.acquire()) {
    case SingleInstance::Outcome::First:
        break;
    case SingleInstance::Outcome::AnotherShown:
        // The running instance was asked to show its window, so this start ends with success.
        printLine(stderr, "Kamvist: " + SingleInstance::alreadyRunningText() + "，已显示它的窗口。");
        return 0;
    case SingleInstance::Outcome::AnotherRuns:
        printLine(stderr, "Kamvist: " + SingleInstance::alreadyRunningText());
        // The text is printed and also shown in a box, so a start without a terminal still sees
        // it.
        QMessageBox::information(nullptr, QApplication::applicationName(), SingleInstance::alreadyRunningText());
        return 0;
    case SingleInstance::Outcome::Failed:
        printLine(stderr, "Kamvist: " + instance.failure());
        QMessageBox::critical(nullptr, QApplication::applicationName(), instance.failure());
        return 1;
    }

    // The settings object is owned here, and the global pointer only borrows it; a failed load
    // ends the start with code 1 before any window exists.
    std::unique_ptr<TGlobal> settings;
    try {
        settings = std::make_unique<TGlobal>(paths.settingsFile);
    } catch (const AppError &e) {
        printLine(stderr, "Kamvist: " + e.text());
        QMessageBox::critical(nullptr, QApplication::applicationName(), e.text());
        return 1;
    }
    // This must be set before the capture backend is built, because its camera-list lambda reads
    // GlobalSettings at each device refresh.
    GlobalSettings = settings.get();

    QtPrompter prompter;
    SystemClock clock;
    // The services hold raw pointers to objects on main's stack; they stay valid because the
    // windows are destroyed explicitly near the end, before these locals.
    MainWindowServices services;
    services.prompter = &prompter;
    services.clock = &clock;
    services.programFolder = paths.programFolder;
    // Network cameras are listed from the settings at each device refresh.
    SystemCaptureBackend captureBackend(options.virtualCameras, std::make_unique<SystemV4l2Io>(),
                                        [] { return GlobalSettings->networkCameras; });
    // The still scene applies only to the virtual cameras set up from the command-line options.
    if (options.stillScene)
        captureBackend.virtualCameras().setScene(VirtualCameraBackend::Scene::StillWithCrossing);
    services.captureBackend = &captureBackend;
    services.showDeviceProperties = showDevicePropertyDialog;
    SystemDiskSpace diskSpace;
    services.diskSpace = &diskSpace;
    SystemDesktopOpener desktopOpener;
    services.desktopOpener = &desktopOpener;
    SettingsDialogServices settingsDialog = systemSettingsDialogServices(prompter, diskSpace);
    // A network camera is tested by asking for one 640×480 picture; the failure text is written
    // through the pointer.
    settingsDialog.testNetworkCamera = [](const NetworkCamera &camera, QString *failure) {
        return NetworkCameraBackend::firstPicture(camera, QSize(640, 480), failure);
    };
    // settingsDialog is captured by reference, so stillOfCamera, which is assigned after the
    // windows exist, is already set when the dialog is shown.
    services.showSettingsDialog = [&settingsDialog](QWidget *parent) { showSettingsDialog(settingsDialog, parent); };

    auto windows = std::make_unique<ProgramWindows>(services);
    Tfmain *fmain = windows->fmain.get();
    // The prompter exists before the windows because services needs it; its parent can be given
    // only now that fmain exists.
    prompter.setParent(fmain);
    // The excluded areas are drawn over the camera's last picture (kept while
    // the settings dialog has the cameras closed); a lost camera's has none.
    settingsDialog.stillOfCamera = [fmain](int camera) {
        // An empty slot or a no-signal frame yields a null QImage, so the dialog gets no picture
        // for that camera.
        const SharedFrame frame = fmain->frameSlots().slot(camera).frame();
        return frame && !frame->noSignal ? frame->picture.image() : QImage();
    };

    UnixSignals unixSignals;
    // A termination signal takes the same path as the operator closing the main window.
    QObject::connect(&unixSignals, &UnixSignals::terminationRequested, fmain, [fmain] { fmain->close(); });
    // This connection is the only way out of app.exec() here, because quitting on the last closed
    // window is off.
    QObject::connect(fmain, &Tfmain::closed, &app, [] { QCoreApplication::exit(0); });
    // A later start's request brings this window back, even when it is minimized or hidden.
    QObject::connect(&instance, &SingleInstance::showRequested, fmain, [fmain] {
        fmain->showNormal();
        fmain->raise();
        fmain->activateWindow();
    });

    fmain->show();
    // The loop's result becomes the exit code; a failed settings save below does not change it.
    const int loopResult = app.exec();

    try {
        // The settings are saved after the loop, while GlobalSettings is still set; an AppError is
        // only printed.
        GlobalSettings->SaveSettings();
    } catch (const AppError &e) {
        printLine(stderr, "Kamvist: " + e.text());
    }

    // Recordings still running (a tray exit leaves them running) are finished here.
    windows.reset();
    // The global is cleared after the windows are gone and before the settings object is destroyed
    // on return, so no window outlives the settings it reads.
    GlobalSettings = nullptr;
    return loopResult;
}
