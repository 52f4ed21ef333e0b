/*
 * Configures a table view to show a RecordingListModel as read-only, single-selectable rows and
 * keeps the view's current row and the query's current row in step in both directions. Column
 * widths are set once here, and Ctrl+Delete on the focused grid runs the caller's callback. The
 * model and its query must outlive the grid, since the connected lambdas hold references to them.
 */
#include "browser/ui/RecordingGrid.h"

#include "catalogue/CatalogueQuery.h"
#include "catalogue/RecordingListModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QTableView>

#include <array>
#include <utility>

namespace {

constexpr std::array<int, RecordingListModel::ColumnCount> columnWidthsPx = {71, 180, 206, 459, 80, 120};

// Highlights the list's current row unless it already is.
void showCurrentRow(QTableView &grid, const CatalogueQuery &list)
{
    // Returning when the grid already shows the row stops the two connections from reselecting it
    // back and forth; at the query's end nothing is selected.
    if (list.atEnd() || grid.currentIndex().row() == list.currentRow())
        return;
    grid.selectRow(list.currentRow());
}

}  // namespace

void setUpRecordingGrid(QTableView &grid, RecordingListModel &model, std::function<void()> ctrlDelete)
{
    grid.setModel(&model);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setShowGrid(true);
    grid.verticalHeader()->setVisible(true);
    QHeaderView *titles = grid.horizontalHeader();
    titles->setVisible(true);
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    // Set once: the header keeps them, and the operator's dragged widths, across new queries.
    for (int column = 0; column < RecordingListModel::ColumnCount; ++column)
        grid.setColumnWidth(column, columnWidthsPx[column]);

    CatalogueQuery &list = model.query();
    QObject::connect(grid.selectionModel(), &QItemSelectionModel::currentRowChanged, &grid,
                     [&model](const QModelIndex &current) {
                         // An invalid current index, as when the view loses its current row,
                         // leaves the query's row unchanged.
                         if (current.isValid())
                             model.setCurrentRow(current.row());
                     });
    QObject::connect(&list, &CatalogueQuery::currentRowChanged, &grid,
                     [&grid, &list] { showCurrentRow(grid, list); });
    showCurrentRow(grid, list);

    auto *deleteRow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), &grid);
    deleteRow->setContext(Qt::WidgetShortcut);
    QObject::connect(deleteRow, &QShortcut::activated, &grid, std::move(ctrlDelete));
}
