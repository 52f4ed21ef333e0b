#pragma once

#include <QString>

// For recordings that moved with the catalogue to another folder: every row
// whose recording path (strpath) starts with oldPrefix gets newPrefix in its
// place, in one transaction; everything else in the rows stays as it was.
// Returns the number of rows changed. Raises AppError when the catalogue is
// missing, is a symbolic link or sits in one, or cannot be changed.
int moveCataloguePaths(const QString &path, const QString &oldPrefix, const QString &newPrefix);
