/*
 * Reads and writes the catalogue section of an INI file. readCatalogueSection turns each raw value
 * into a checked one or a default, and catalogueSectionEntries turns options back into entries to
 * write. Path mappings are numbered keys counted by Mappings and clamped to mostPathMappings. On
 * writing, numbered keys left over from a longer list are blanked. The password is only checked
 * for being there, never read.
 */
#include "settings/CatalogueSection.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString backendKey = QStringLiteral("Backend");
const QString hostKey = QStringLiteral("Host");
const QString portKey = QStringLiteral("Port");
const QString databaseKey = QStringLiteral("Database");
const QString userKey = QStringLiteral("User");
const QString serviceKey = QStringLiteral("Service");
const QString workstationKey = QStringLiteral("Workstation");
const QString mappingsKey = QStringLiteral("Mappings");

const QString localName = QStringLiteral("local");
const QString serverName = QStringLiteral("postgresql");

// Longer than any host name, socket folder or server name libpq takes.
constexpr int longestName = 255;
// The server cuts identifiers (database and role names) at 63 bytes.
constexpr int longestIdentifierBytes = 63;
// A workstation's name is shown in lists: longer ones are cut.
constexpr int longestWorkstation = 64;

QString mapKey(const char *what, int n)
{
    // Example: ("From", 2) gives "MapFrom2".
    return QStringLiteral("Map%1%2").arg(QLatin1String(what)).arg(n);
}

bool hasControlCharacters(const QString &text)
{
    // Codes below 0x20, and DEL.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// A name as read: trimmed; empty (the default) when it is too long or holds
// control characters, which no host, database or role name has.
QString nameOrEmpty(const QString &value, int longest)
{
    const QString trimmed = value.trimmed();
    // The length is counted in UTF-16 units, not bytes.
    return trimmed.size() > longest || hasControlCharacters(trimmed) ? QString() : trimmed;
}

QString identifierOr(const QString &value, const QString &fallback)
{
    const QString name = nameOrEmpty(value, longestName);
    // The byte limit applies to UTF-8: 40 Chinese characters make 120 bytes, above 63, so the
    // default is used.
    return name.isEmpty() || name.toUtf8().size() > longestIdentifierBytes ? fallback : name;
}

// A service name is a section name of libpq's service file: letters, digits, "_", "-", ".".
QString serviceOrEmpty(const QString &value)
{
    const QString name = value.trimmed();
    // All accepted characters are ASCII, so the character count equals bytes. Example: "my-db.1"
    // is kept, while "my db" gives empty.
    const bool plain = name.size() <= longestIdentifierBytes && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'_' || c == u'-' || c == u'.';
    });
    return plain ? name : QString();
}

QString workstationText(const QString &value)
{
    QString name = value.trimmed();
    // Control characters are removed rather than rejecting the name. Trimming again after the cut
    // drops a space that the cut leaves at the end.
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return name.left(longestWorkstation).trimmed();
}

// An absolute folder without "." or ".." parts, ending with "/"; empty when it is none.
QString folderText(const QString &value)
{
    // Example: "/mnt/a" gives "/mnt/a/"; "/mnt/../x" and "mnt/a" give empty.
    QString folder = value.trimmed();
    if (!folder.startsWith(u'/') || folder.size() > 4096 || hasControlCharacters(folder))
        return {};
    // Empty parts are skipped, so "//" inside a folder is accepted.
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral(".")) || parts.contains(QStringLiteral("..")))
        return {};
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

int portOr(const QString &value, int fallback)
{
    bool ok = false;
    const int port = value.trimmed().toInt(&ok);
    // Example: "0", "70000" and "abc" all give the fallback.
    return ok && port >= 1 && port <= 65535 ? port : fallback;
}

} // namespace

QString catalogueSectionName()
{
    return QStringLiteral("Catalogue");
}

QString cataloguePasswordKey()
{
    return QStringLiteral("Password");
}

int pathMappingsInFile(const IniFile &ini)
{
    // Text that is not a number reads as 0, meaning no mappings; a negative count is raised to 0.
    return std::clamp(ini.readString(catalogueSectionName(), mappingsKey, QStringLiteral("0")).trimmed().toInt(), 0,
                      mostPathMappings);
}

CatalogueOptions readCatalogueSection(const IniFile &ini)
{
    const QString section = catalogueSectionName();
    auto read = [&](const QString &key) { return ini.readString(section, key, QString()); };
    CatalogueOptions options;
    const CatalogueOptions defaults;
    // Anything but the server's name keeps the local file, which always works.
    if (read(backendKey).trimmed().compare(serverName, Qt::CaseInsensitive) == 0)
        options.backend = CatalogueOptions::Backend::PostgreSql;
    options.host = nameOrEmpty(read(hostKey), longestName);
    options.port = portOr(read(portKey), defaults.port);
    options.database = identifierOr(read(databaseKey), defaults.database);
    options.user = identifierOr(read(userKey), defaults.user);
    options.service = serviceOrEmpty(read(serviceKey));
    options.workstation = workstationText(read(workstationKey));
    const int mappings = pathMappingsInFile(ini);
    for (int n = 1; n <= mappings; ++n) {
        const WorkstationPathMapping mapping{workstationText(read(mapKey("Workstation", n))),
                                             folderText(read(mapKey("From", n))), folderText(read(mapKey("To", n)))};
        // A mapping is kept only when all three parts pass their checks; one that fails is left
        // out, and the later ones close up behind it.
        if (!mapping.workstation.isEmpty() && !mapping.theirFolder.isEmpty() && !mapping.ourFolder.isEmpty())
            options.pathMappings.append(mapping);
    }
    return options;
}

QList<IniFile::Entry> catalogueSectionEntries(const CatalogueOptions &options, int mappingsInFile)
{
    const QString section = catalogueSectionName();
    // Mappings past mostPathMappings are not written.
    const qsizetype mappings = std::min<qsizetype>(options.pathMappings.size(), mostPathMappings);
    QList<IniFile::Entry> entries{
        {section, backendKey, options.onServer() ? serverName : localName},
        {section, hostKey, options.host},
        {section, portKey, QString::number(options.port)},
        {section, databaseKey, options.database},
        {section, userKey, options.user},
        {section, serviceKey, options.service},
        {section, workstationKey, options.workstation},
        {section, mappingsKey, QString::number(mappings)},
    };
    // Example: the file held 5 mappings and the options hold 3, so 1 to 3 are written and 4 and 5
    // are written empty.
    for (int n = 1; n <= std::max<int>(int(mappings), mappingsInFile); ++n) {
        const bool kept = n <= mappings;
        const WorkstationPathMapping mapping = kept ? options.pathMappings.at(n - 1) : WorkstationPathMapping{};
        entries.append({section, mapKey("Workstation", n), mapping.workstation});
        entries.append({section, mapKey("From", n), mapping.theirFolder});
        entries.append({section, mapKey("To", n), mapping.ourFolder});
    }
    return entries;
}

bool catalogueSectionHasPassword(const IniFile &ini)
{
    // An empty value counts as no password.
    return !ini.readString(catalogueSectionName(), cataloguePasswordKey(), QString()).isEmpty();
}
