/*
 * Shows the rows of a CatalogueQuery's result set as a table of six fixed columns, reading each
 * cell by field name straight from the query instead of keeping a copy. The query's signals drive
 * the model's reset and row-removal notifications, so the grid changes together with the result
 * set. Motion counts are held apart, keyed by recording id, and looked up whenever the motion
 * column is drawn.
 */
#include "catalogue/RecordingListModel.h"

#include "catalogue/CatalogueQuery.h"
#include "common/DateText.h"

#include <array>

namespace {

// One column: the result field it reads and its header text.
struct ColumnSpec
{
    const char *field;
    const char *title;  // UTF-8
};

// The file-name column shows wjmc, the field the catalogue insert writes.
constexpr std::array<ColumnSpec, RecordingListModel::ColumnCount> columns = {{
    {"wjid", "摄像头号"},
    {"wjmc", "文件名"},
    {"sj", "时间"},
    {"strpath", "监控文件存放目录"},
    {"iid", "移动事件"},
    {"workstation", "工作站"},
}};

}  // namespace

RecordingListModel::RecordingListModel(CatalogueQuery &query, QObject *parent)
    : QAbstractTableModel(parent), query_(query)
{
    // CatalogueQuery's paired before and after signals map onto Qt's model reset and row removal,
    // which views need around every change.
    connect(&query_, &CatalogueQuery::resultSetAboutToChange, this, &RecordingListModel::beginResetModel);
    connect(&query_, &CatalogueQuery::resultSetChanged, this, &RecordingListModel::endResetModel);
    connect(&query_, &CatalogueQuery::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(&query_, &CatalogueQuery::rowRemoved, this, &RecordingListModel::endRemoveRows);
}

int RecordingListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : query_.rowCount();
}

int RecordingListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

void RecordingListModel::setMotionCounts(QHash<qint64, int> counts)
{
    motionCounts_ = std::move(counts);
    // Only the motion column changes; with no rows there is no valid index range to report.
    if (rowCount() > 0)
        emit dataChanged(index(0, MotionColumn), index(rowCount() - 1, MotionColumn));
}

QString RecordingListModel::cellText(int row, int column) const
{
    const QVariant value = query_.valueAt(row, QString::fromLatin1(columns[column].field));
    if (column == MotionColumn) {
        // The motion column reads the row's iid and looks it up in the counts; a missing id gives
        // 0, shown as an empty cell.
        const int events = motionCounts_.value(value.toLongLong());
        return events > 0 ? QString::number(events) : QString();
    }
    if (column == TimeColumn) {
        // Stored as "yyyy-MM-dd HH:mm:ss"; shown in the program's date and time form.
        const QDateTime moment = QDateTime::fromString(value.toString(),
                                                       QString::fromLatin1(CatalogueQuery::dateTimeFormat));
        // A text that does not parse falls through and is shown as stored.
        if (moment.isValid())
            return DateText::fromDateTime(moment);
    }
    // An empty cell when the result has no such field.
    return value.toString();
}

QVariant RecordingListModel::data(const QModelIndex &index, int role) const
{
    // Only display text is provided; every other role gives an empty QVariant.
    if (!index.isValid() || index.column() >= ColumnCount || role != Qt::DisplayRole)
        return {};
    return cellText(index.row(), index.column());
}

QVariant RecordingListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount) {
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(columns[section].title);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RecordingListModel::setCurrentRow(int row)
{
    // Forwarded to the query, which sends currentRowChanged only when the row really changes.
    return query_.setCurrentRow(row);
}
