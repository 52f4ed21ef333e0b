#pragma once

#include "common/CatalogueOptions.h"
#include "common/RecordingFileRule.h"

#include <QDateTime>
#include <QString>

// What became of another workstation's recording file when its row was to go.
enum class OtherFileOutcome {
    Deleted,      // the file is gone: the row may go
    Unreachable,  // no such file here (storage not mounted, no mapping): the row stays
    StillWritten, // changed within the last minute: its workstation may be writing it
    Refused,      // not where that workstation's recordings are mapped, or not named as one
};

// Deletes a recording file another workstation catalogued, as this one
// reaches it (row.path already mapped). Only under a folder this
// workstation's settings map for that workstation, named as a recording and
// with no symbolic link on its way (the deletion rule of our own files), and
// never a file changed in the last minute. The row goes only after Deleted,
// so no file ever loses its row while it still exists.
OtherFileOutcome deleteOtherWorkstationsFile(const CatalogueOptions &options, const QString &workstation,
                                             const RecordingRowFile &row, const QDateTime &now);

// The operator's text for a row kept, in Chinese.
QString keptRowReason(OtherFileOutcome outcome, const QString &workstation, const QString &path);
