/*
 * Works out, in twips, where the tree, list, splitter and drag bar go; results stay unset from the
 * first step whose size would be negative.
 */
#include "app/layout.h"

#include <algorithm>

namespace qb::layout {

Arrangement arrange(int splitterX, const Frame& f)
{
    Arrangement a;
    a.splitterX = std::max(splitterX, kMinTreeWidth);
    a.treeWidth = a.splitterX;
    a.splitterLeft = a.splitterX;

    a.listLeft = a.splitterX + kListGap;
    // With a window 10500 wide and the splitter at 3000, this is 10500 - 3140 = 7360.
    const int listWidth = f.windowWidth - (a.treeWidth + kEdges);
    // listLeft is already set here, so the list can still move while its width and all heights
    // stay unset.
    if (listWidth < 0)
        return a;
    a.listWidth = listWidth;
    a.listTop = f.viewTop;

    const int height = f.innerHeight - f.statusHeight - kBottomGap;
    if (height < 0)
        return a;
    a.treeHeight = height;
    a.listHeight = height;

    a.splitterTop = f.viewTop;
    a.splitterHeight = height;
    return a;
}

int windowWidthFor(int requestedWidth)
{
    return std::max(requestedWidth, kMinWindowWidth);
}

Rect dragBarAtPress(const Rect& splitter)
{
    return { splitter.left, splitter.top, splitter.width / 2, splitter.height - kDragBarShorter };
}

int dragBarLeft(int splitterLeft, int mouseX, int windowWidth)
{
    const int pos = splitterLeft + mouseX;
    if (pos < kDragMargin)
        return kDragMargin;
    if (pos > windowWidth - kDragMargin)
        return windowWidth - kDragMargin;
    return pos;
}

} // namespace qb::layout
