#pragma once

#include "common/CatalogueOptions.h"
#include "settings/IniFile.h"

#include <QList>
#include <QString>

// The settings file's section [Catalogue]: Backend ("local" or "postgresql"),
// Host, Port, Database, User, Service, Workstation, and Mappings followed by
// MapWorkstationN, MapFromN and MapToN for N = 1..Mappings. There is no
// password key: libpq's password file or service file holds the password.

QString catalogueSectionName();

// The most path mappings read: a tampered count must not make the program read for ever.
constexpr int mostPathMappings = 32;

// The options the section holds. A value that is missing, too long, out of
// range or not understood takes its default; a mapping without a
// workstation or with a folder that is not absolute is left out.
CatalogueOptions readCatalogueSection(const IniFile &ini);

// Every key of the section, for one write of the file; the keys of mappings
// removed since the file held mappingsInFile of them are emptied.
QList<IniFile::Entry> catalogueSectionEntries(const CatalogueOptions &options, int mappingsInFile);

// How many mappings the file's section counts (clamped), for catalogueSectionEntries.
int pathMappingsInFile(const IniFile &ini);

// Whether the section holds a password someone wrote there by hand: it is
// never used, and emptied at the next save.
bool catalogueSectionHasPassword(const IniFile &ini);
QString cataloguePasswordKey();
