#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Files in folders other users may write too (the operators share the program's
// state folder and often the save folder): whatever the program writes there
// goes into a file it made itself, never through a link someone planted, and
// never over a file that is already there.

// Writes all bytes to the descriptor, going on after interruptions; false on an error (errno says which).
bool writeAllBytes(int descriptor, const QByteArray &bytes);

// Makes a new file with a fresh name "<stem>.<8 hex digits>" in folder (an
// open folder descriptor, or AT_FDCWD with a path in stem), exclusively and
// without following a link, mode 0666 less the umask. Its name relative to
// folder goes to name; -1 with errno set when no file could be made.
int createScratchFileAt(int folder, const QString &stem, QByteArray *name);

// Makes a new file for writing and returns its descriptor; -1 when it cannot,
// with the reason in errorText. A name that exists already, a link included,
// is refused and left as it is.
int createNewFile(const QString &path, mode_t mode, QString *errorText);

// Whether path is a symbolic link in a folder that someone other than this
// user can write (group or others may write it, or another user owns it).
bool isLinkInSharedFolder(const QString &path);

// The clear error for a settings file or catalogue refused by isLinkInSharedFolder.
QString sharedFolderLinkRefusal(const QString &path);

// Replaces the whole file at path with bytes: they go to a new file beside it,
// which is then renamed over the old name, so a link at path is replaced
// rather than followed and a crash never leaves half a file. The new file
// keeps the old one's permission bits; a first file gets 0666 less the umask.
// Bits in `withheld` are taken away in either case (S_IRWXO: a file others
// must not read).
bool replaceFileContents(const QString &path, const QByteArray &bytes, QString *errorText, mode_t withheld = 0);
