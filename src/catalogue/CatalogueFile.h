#pragma once

#include <QString>

// Creates the catalogue file with its empty table avib, indexed by day (drq),
// and the folders on the way, when no file exists at path. An existing file
// is never touched, so an older catalogue without the index stays as it is.
// The new file gets mode 0666 less the umask, and inherits its group as the
// folder gives it. Returns true when it made the file, false when one was
// already there; raises AppError when the file cannot be made, or when path
// or its folder is a symbolic link.
bool createCatalogueFile(const QString &path);

// Raises AppError when path or the folder that holds it is a symbolic link,
// dangling or not: the package runs the catalogue tool as root on folders
// that the operators can write, where a link may have been planted.
void refuseLinkedCatalogue(const QString &path);
