/*
 * Builds the services the settings dialog runs on and opens the dialog with them.
 * systemSettingsDialogServices fills the real platform pieces, and showSettingsDialog builds a
 * controller, camera list and motion control over GlobalSettings for one opening only. It then
 * hands them to TFormcssz and blocks in exec until the dialog closes.
 */
#include "settings/ui/SettingsDialog.h"

#include "settings/TGlobal.h"
#include "settings/dialog/FolderCreator.h"
#include "settings/dialog/FolderPickerMemory.h"
#include "settings/dialog/MotionSettingsControl.h"
#include "settings/dialog/NetworkCameraList.h"
#include "settings/dialog/SettingsDialogController.h"
#include "settings/dialog/SystemVolumeSource.h"
#include "settings/ui/TFormcssz.h"
#include "settings/ui/Tqdljfm.h"

#include <QCoreApplication>

SettingsDialogServices systemSettingsDialogServices(Prompter &prompter, const DiskSpace &diskSpace)
{
    SettingsDialogServices services;
    services.prompter = &prompter;
    services.diskSpace = &diskSpace;
    services.volumes = std::make_shared<SystemVolumeSource>();
    services.folderCreator = std::make_shared<SystemFolderCreator>();
    services.pickerMemory = std::make_shared<FolderPickerMemory>();
    services.autostartFolders = AutostartFolders::system();
    services.executablePath = QCoreApplication::applicationFilePath();
    return services;
}

void showSettingsDialog(const SettingsDialogServices &services, QWidget *parent)
{
    Autostart autostart(services.autostartFolders, services.executablePath);
    // The folder picker needs an owner window before the dialog exists, so it starts as parent.
    // The lambda below captures it by reference, so it reads whatever this variable holds when a
    // folder is picked.
    QWidget *pickerOwner = parent;
    SettingsDialogController controller(
        *GlobalSettings, *services.prompter, *services.diskSpace, autostart, [&] {
            return pickFolder(*services.volumes, *services.folderCreator, *services.prompter,
                              *services.pickerMemory, pickerOwner);
        });
    NetworkCameraList networkCameras(*GlobalSettings, *services.prompter);
    MotionSettingsControl motion(*GlobalSettings, *services.prompter);
    TFormcssz dialog(controller, parent, &networkCameras, services.testNetworkCamera, &motion,
                     services.stillOfCamera);
    // This must happen before exec: from then on every folder picker opens over the dialog rather
    // than over its parent.
    pickerOwner = &dialog;
    dialog.exec();
}
