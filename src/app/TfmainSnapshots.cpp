// The main window's snapshot commands, each one call into the snapshot controller.
#include "app/Tfmain.h"

#include "monitor/ui/DisplayArea.h"
#include "snapshot/SnapshotController.h"
#include "station/Station.h"

// "抓拍": the selected pane's camera into the gallery and the snapshot folder.
void Tfmain::BitBtn15Click() { snapshots_->takeSnapshot(Panel2->selectedPane(), station_->recordingPrefix()); }
// "打开抓拍照片目录": the snapshot folder in the file manager.
void Tfmain::BitBtn16Click() { snapshots_->openSnapshotFolder(station_->recordingPrefix()); }
// Double click on the gallery: empty it; the files stay.
void Tfmain::ImageEnMView1DblClick() { snapshots_->clearGallery(); }
