#pragma once

#include <QString>

#include <functional>

namespace qb {

// A row of the list: its number in the order rows were added, never used
// again for another row. None (0) names no row.
enum class RowId : int { None = 0 };

// A row's icon: what became of its file.
enum class RowIcon {
    Waiting, // "ListY": found, not yet stored
    Travelling, // "ListR": being transferred
    Stored, // "ListG": stored, or already on disk
    Failed, // "ListP": given up
    Stopped, // "ListS": Stop ended its transfer; a later run goes on from what is kept
};

// What the pointer resting on a row shows.
struct RowTip {
    QString text; // plain text, several lines
    QString imagePath; // a stored image to show small beside the text; empty = none
};

// The two-column file list ("名前", "URL"). It shows rows the program keeps
// (base/listrows.h) and names them by their ids, whatever order it shows them
// in; an id with no row is ignored by every setter.
class FileList {
public:
    virtual ~FileList() = default;
    virtual void clear() = 0;
    virtual void addRow(RowId id, const QString& text, RowIcon icon, const QString& url) = 0;
    virtual void setRowIcon(RowId id, RowIcon icon) = 0;
    virtual void setCheckBoxes(bool shown) = 0;
    // column 0 = "名前", 1 = "URL".
    virtual void sortBy(int column, bool ascending) = 0;
    virtual void setSorted(bool on) = 0;

    std::function<void(int column)> onHeaderClick; // 1-based header position
    std::function<void(RowId row)> onItemCheck;
    std::function<void(RowId row)> onItemClick;
    std::function<void(int button)> onMouseDown; // a code of platform/mouse.h
    std::function<void(RowId row)> onItemOpen; // a double-click or Enter on a row
    std::function<void()> onMenuKey; // the context-menu key or Shift+F10
    std::function<RowTip(RowId row)> tipOf; // asked when the pointer rests on a row
};

} // namespace qb
