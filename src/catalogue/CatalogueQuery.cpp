/*
 * Builds one SQL statement from text lines and named parameters, runs it through the shared
 * CatalogueConnection and, for queries, copies every row into memory so the current row can be
 * moved freely afterwards. Parameters are kept in a list keyed by their colon-prefixed name and
 * bound again on every run(), so a statement can be run again with changed values. execute() and
 * open() both go through run(); open() then replaces the result set through replaceResultSet(),
 * whose signals let an attached model reset itself. The current row ranges from 0 to rowCount(),
 * and rowCount() itself means past the end.
 */
#include "catalogue/CatalogueQuery.h"

#include "common/AppError.h"
#include "catalogue/CatalogueConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <utility>

CatalogueQuery::CatalogueQuery(CatalogueConnection &connection, QObject *parent)
    : QObject(parent), connection_(connection)
{
}

void CatalogueQuery::close()
{
    // Nothing to drop: returning here keeps an already closed query from sending its views a
    // second reset.
    if (!isOpen_ && rows_.isEmpty())
        return;
    isOpen_ = false;
    // Empty names and rows also put the current row back to 0, which atEnd() then reports as past
    // the end.
    replaceResultSet({}, {});
}

void CatalogueQuery::clearText()
{
    // Parameters go with the text, so a name bound for an earlier statement is never sent with the
    // next one.
    lines_.clear();
    parameters_.clear();
}

void CatalogueQuery::addLine(const QString &fragment)
{
    lines_.append(fragment);
}

QString CatalogueQuery::parameterKey(const QString &name) const
{
    // "id" and ":id" both give the key ":id", so either spelling updates the same parameter.
    return name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
}

void CatalogueQuery::bindDateTime(const QString &name, const QDateTime &value)
{
    // An invalid date would be stored as an empty text and silently match nothing.
    if (!value.isValid())
        throw AppError(QStringLiteral("参数 %1 不是有效的日期时间").arg(parameterKey(name)));
    // The fixed format drops milliseconds, so two times within one second bind the same text.
    bindText(name, value.toString(QString::fromLatin1(dateTimeFormat)));
}

void CatalogueQuery::bindInteger(const QString &name, qint64 value)
{
    setParameter(name, value);
}

void CatalogueQuery::bindText(const QString &name, const QString &value)
{
    // A null QString would be stored as SQL NULL; the catalogue keeps texts.
    setParameter(name, value.isNull() ? QString(QLatin1String("")) : value);
}

void CatalogueQuery::bindBytes(const QString &name, const QByteArray &value)
{
    setParameter(name, value);
}

void CatalogueQuery::bindReal(const QString &name, double value)
{
    setParameter(name, value);
}

void CatalogueQuery::setParameter(const QString &name, const QVariant &value)
{
    const QString key = parameterKey(name);
    // A name bound twice keeps its first position and only its latest value.
    for (auto &parameter : parameters_) {
        if (parameter.first == key) {
            parameter.second = value;
            return;
        }
    }
    parameters_.append({key, value});
}

QSqlQuery CatalogueQuery::run() const
{
    connection_.ensureOpen();
    QSqlQuery query(connection_.database());
    // Forward-only is enough because open() copies each row as it goes and never steps back.
    query.setForwardOnly(true);
    if (!query.prepare(text()))
        throw AppError(connection_.failedStatement(query.lastError()));
    for (const auto &[key, value] : std::as_const(parameters_))
        query.bindValue(key, value);
    if (!query.exec())
        throw AppError(connection_.failedStatement(query.lastError()));
    return query;
}

qint64 CatalogueQuery::execute()
{
    QSqlQuery query = run();
    // An insert on the server hands its new id back as a row ("returning
    // iid"); none when the row was there already. The local driver reports it.
    if (query.isSelect())
        return query.next() ? query.value(0).toLongLong() : 0;
    // Never ask the server: its driver asks for lastval(), which fails on a
    // connection that has inserted nothing and so aborts the transaction
    // the statement is in (a long deletion would stop after its first row).
    if (connection_.onServer())
        return 0;
    return query.lastInsertId().toLongLong();
}

void CatalogueQuery::open()
{
    // Closing first sends the reset signals, so views drop the old rows before new ones arrive; if
    // run() raises, the query stays closed.
    close();
    QSqlQuery query = run();

    const QSqlRecord record = query.record();
    QStringList names;
    for (int field = 0; field < record.count(); ++field)
        names.append(record.fieldName(field));

    QList<QVariantList> rows;
    // size() is -1 when the driver cannot report the row count in advance, so only a positive
    // count is reserved.
    if (query.size() > 0)
        rows.reserve(query.size());
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int field = 0; field < record.count(); ++field)
            row.append(query.value(field));
        rows.append(row);
    }
    // next() also returns false on an error partway through, so the error is checked to tell a
    // failed fetch from the end of the rows.
    if (query.lastError().isValid())
        throw AppError(connection_.failedStatement(query.lastError()));

    isOpen_ = true;
    replaceResultSet(std::move(names), std::move(rows));
}

void CatalogueQuery::replaceResultSet(QStringList fieldNames, QList<QVariantList> rows)
{
    // Sent before the fields change, so a model still sees the old rows while it begins its reset.
    emit resultSetAboutToChange();
    fieldNames_ = std::move(fieldNames);
    rows_ = std::move(rows);
    currentRow_ = 0;
    emit resultSetChanged();
    emit currentRowChanged(currentRow_);
}

void CatalogueQuery::moveTo(int row)
{
    if (row == currentRow_)
        return;
    currentRow_ = row;
    emit currentRowChanged(currentRow_);
}

void CatalogueQuery::first()
{
    moveTo(0);
}

void CatalogueQuery::next()
{
    // Stops one past the last row: with 3 rows, next() from 2 goes to 3 and atEnd() becomes true;
    // a further next() does nothing.
    if (currentRow_ < rowCount())
        moveTo(currentRow_ + 1);
}

bool CatalogueQuery::atEnd() const
{
    return currentRow_ >= rowCount();
}

bool CatalogueQuery::setCurrentRow(int row)
{
    // Unlike next(), this refuses the past-the-end index rowCount().
    if (row < 0 || row >= rowCount())
        return false;
    moveTo(row);
    return true;
}

void CatalogueQuery::removeCurrentRow()
{
    if (atEnd())
        return;
    const int removed = currentRow_;
    emit rowAboutToBeRemoved(removed);
    rows_.removeAt(removed);
    emit rowRemoved(removed);
    // The row after the removed one moves into its index; when the last row goes, the new last row
    // becomes current. With 3 rows and row 2 removed, min(2, 1) gives 1; removing the only row
    // gives 0 on an empty set, which atEnd() reports.
    currentRow_ = std::min(removed, std::max(0, rowCount() - 1));
    emit currentRowChanged(currentRow_);
}

QVariant CatalogueQuery::valueAt(int row, const QString &name) const
{
    if (row < 0 || row >= rowCount())
        return {};
    for (int field = 0; field < fieldNames_.size(); ++field) {
        // Names match case-insensitively and the first match wins; an unknown name or a row out of
        // range gives an invalid QVariant.
        if (fieldNames_.at(field).compare(name, Qt::CaseInsensitive) == 0)
            return rows_.at(row).at(field);
    }
    return {};
}

QVariant CatalogueQuery::currentValue(const QString &name) const
{
    if (!isOpen_)
        throw AppError(QStringLiteral("查询未打开，无法读取字段 %1").arg(name));
    if (atEnd())
        throw AppError(QStringLiteral("没有当前记录，无法读取字段 %1").arg(name));
    // Checked here so an unknown field raises instead of reading as an empty value.
    const bool known = std::any_of(fieldNames_.cbegin(), fieldNames_.cend(), [&](const QString &field) {
        return field.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!known)
        throw AppError(QStringLiteral("结果中没有字段 %1").arg(name));
    return valueAt(currentRow_, name);
}

QString CatalogueQuery::textField(const QString &name) const
{
    const QVariant value = currentValue(name);
    // SQL NULL reads as a null QString.
    return value.isNull() ? QString() : value.toString();
}

qint64 CatalogueQuery::integerField(const QString &name) const
{
    const QVariant value = currentValue(name);
    // NULL reads as 0, while a text such as "12a" fails toLongLong() and raises.
    if (value.isNull())
        return 0;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        throw AppError(QStringLiteral("字段 %1 的值“%2”不是整数").arg(name, value.toString()));
    return number;
}
