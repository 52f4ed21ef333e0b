#pragma once

#include <QStringList>

// FFmpeg's own log lines go to standard error as usual, but with the password
// of every network camera address registered here replaced by "***": a
// library message that quotes an address never shows its password. Safe from
// any thread; the first registration installs the log callback.
void maskPasswordsInLibraryLog(const QStringList &addresses);
