#pragma once

#include <QList>
#include <QRectF>

// The rectangles of one camera while the operator edits them, and the one
// selected. Nothing is saved here: the editor hands the list back on "确定".
class ExcludedAreaList
{
public:
    // The areas as the settings would read them back (clipped, at most 32).
    explicit ExcludedAreaList(const QList<QRectF> &areas);

    const QList<QRectF> &areas() const { return areas_; }
    // -1 when none is selected.
    int selected() const { return selected_; }
    bool isFull() const;

    // Adds the area on top and selects it; false (nothing added) when full
    // or when nothing of the area lies in the picture.
    bool add(const QRectF &area);
    // Selects the area at index; any other index selects none.
    void select(int index);
    void removeSelected();
    void clear();

private:
    QList<QRectF> areas_;
    int selected_ = -1;
};
