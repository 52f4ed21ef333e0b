/*
 * Keeps the file's text as an IniDocument for reads and turns every write into one read, update
 * and write through the storage. The constructor's read sets the snapshot, and each write that
 * succeeds replaces it with the updated document.
 */
#include "settings/IniFile.h"

#include "common/AppError.h"

IniFile::IniFile(const QString &path, std::shared_ptr<IniStorage> storage)
    : path_(path), storage_(std::move(storage))
{
    if (const std::optional<QByteArray> bytes = storage_->readAll(path_))
        document_ = IniDocument::fromBytes(*bytes);
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    return document_.value(section, key, defaultValue);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    writeStrings(section, {{key, value}});
}

void IniFile::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &keysAndValues)
{
    QList<Entry> entries;
    for (const auto &[key, value] : keysAndValues)
        entries.append({section, key, value});
    writeEntries(entries);
}

void IniFile::writeEntries(const QList<Entry> &entries)
{
    // The file is read afresh; the document read before is not needed for that,
    // and a big file is held once, not twice.
    document_ = IniDocument();
    const std::optional<QByteArray> bytes = storage_->readAll(path_);
    if (!bytes)
        throw AppError("Unable to write to " + path_);

    IniDocument updated = IniDocument::fromBytes(*bytes);
    // Applied in order: a later entry for the same section and key replaces an earlier one's
    // value.
    for (const Entry &entry : entries)
        updated.setValue(entry.section, entry.key, entry.value);
    storage_->writeAll(path_, updated.toBytes());
    document_ = std::move(updated);
}
