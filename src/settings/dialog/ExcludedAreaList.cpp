/*
 * Holds one camera's excluded rectangles while they are edited, with the index of the selected one
 * or -1. Each rectangle passes through excludedAreaInPicture before it is kept. Adding selects the
 * new last entry, while removing or clearing resets the selection, so the index never points past
 * the list.
 */
#include "settings/dialog/ExcludedAreaList.h"

#include "settings/ExcludedAreas.h"

ExcludedAreaList::ExcludedAreaList(const QList<QRectF> &areas) : areas_(excludedAreasInPicture(areas))
{
}

bool ExcludedAreaList::isFull() const
{
    return areas_.size() >= mostExcludedAreas;
}

bool ExcludedAreaList::add(const QRectF &area)
{
    const std::optional<QRectF> inPicture = excludedAreaInPicture(area);
    if (isFull() || !inPicture)
        return false;
    areas_.append(*inPicture);
    // The appended area is the last one and is drawn on top.
    selected_ = int(areas_.size()) - 1;
    return true;
}

void ExcludedAreaList::select(int index)
{
    selected_ = (index >= 0 && index < areas_.size()) ? index : -1;
}

void ExcludedAreaList::removeSelected()
{
    if (selected_ < 0)
        return;
    areas_.removeAt(selected_);
    selected_ = -1;
}

void ExcludedAreaList::clear()
{
    areas_.clear();
    selected_ = -1;
}
