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
    // The file is read afresh; the document read before is not needed for that,
    // and a big file is held once, not twice.
    document_ = IniDocument();
    const std::optional<QByteArray> bytes = storage_->readAll(path_);
    if (!bytes)
        throw AppError("Unable to write to " + path_);

    IniDocument updated = IniDocument::fromBytes(*bytes);
    for (const auto &[key, value] : keysAndValues)
        updated.setValue(section, key, value);
    storage_->writeAll(path_, updated.toBytes());
    document_ = std::move(updated);
}
