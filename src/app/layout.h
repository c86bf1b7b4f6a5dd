#pragma once

#include <optional>

// The main window's arrangement in twips: the page tree on the left, the file
// list on the right and the splitter strip between them. Pure rules; the
// window turns the results into pixels.
namespace qb::layout {

inline constexpr int kMinTreeWidth = 1500; // the layout never makes the tree narrower
inline constexpr int kMinWindowWidth = 3000;
inline constexpr int kDragMargin = 500; // the drag bar stays this far from either edge
inline constexpr int kListGap = 40; // from the splitter's left edge to the list
inline constexpr int kEdges = 140; // tree edge, splitter gap and border: list + tree = width - 140
inline constexpr int kBottomGap = 80; // between the views and the status bar
inline constexpr int kSplitterWidth = 135;
inline constexpr int kDragBarShorter = 20;

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What the layout is given: the window's width, its inner height (the part
// below the toolbar, status bar included), the status bar's height and the top
// edge of the views.
struct Frame {
    int windowWidth = 0;
    int innerHeight = 0;
    int statusHeight = 0;
    int viewTop = 0;
};

// The layout for one splitter position. It runs as a sequence of steps; a step
// that would make a negative size fails and ends the layout, so the values of
// that step and of every later one are absent and their controls keep what
// they had.
struct Arrangement {
    int splitterX = 0; // the position after the 1500 minimum
    int treeWidth = 0;
    int splitterLeft = 0;
    std::optional<int> listLeft;
    std::optional<int> listWidth;
    std::optional<int> listTop;
    std::optional<int> treeHeight;
    std::optional<int> listHeight;
    std::optional<int> splitterTop;
    std::optional<int> splitterHeight;
};

Arrangement arrange(int splitterX, const Frame& frame);

// A window is never narrower than 3000 twips.
int windowWidthFor(int requestedWidth);

// The drag bar shown while the splitter is pressed: at the splitter's place,
// half its width (integer division) and 20 twips shorter.
Rect dragBarAtPress(const Rect& splitter);

// Where the drag bar goes for a mouse position x relative to the splitter:
// splitter left + x, kept between 500 and window width - 500.
int dragBarLeft(int splitterLeft, int mouseX, int windowWidth);

} // namespace qb::layout
