#pragma once

#include "platform/filelist.h"

#include "platform/ui/itemevents.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace qb {

class FramePacer;
class Thumbnails;
class Timer;

// The file list on a QTreeWidget in report style: column 0 "名前", column 1
// "URL". The port names rows by their ids; the widget's own places (from 1,
// in display order) are for looking at it. While sorted, the rows stay in
// order as new ones arrive; sorting compares the column texts without regard
// to letter case and keeps the order of equal texts. Header clicks are only
// reported: the list sorts when told to, and the header's arrow shows the
// sorted column.
//
// Rows added one after another in one go (a page's files) join the widget
// together when control returns to the event loop, or as soon as something
// needs the widget's own rows; every port call sees them at once. New icons
// show once a screen frame (platform/ui/framepacer.h); rowIcon() reads the
// latest at once, item() shows them first. The columns
// fit their contents when rows join and when the list is resized, until the
// user sizes a column.
class QtFileList : public QObject, public FileList {
    Q_OBJECT
public:
    // frames times the frames that show new icons (nullptr: a timer of its own).
    explicit QtFileList(QTreeWidget* widget, QObject* parent = nullptr, Timer* frames = nullptr);
    ~QtFileList() override;

    void clear() override;
    void addRow(RowId id, const QString& text, RowIcon icon, const QString& url) override;
    void setRowIcon(RowId id, RowIcon icon) override;
    void setCheckBoxes(bool shown) override;
    void sortBy(int column, bool ascending) override;
    void setSorted(bool on) override;

    // What the widget shows at its place `row` (from 1, in display order).
    int rowCount() const;
    QString rowText(int row) const;
    QString rowUrl(int row) const;
    RowIcon rowIcon(int row) const;
    RowId rowIdAt(int row) const;
    bool isChecked(int row) const;
    QTreeWidgetItem* item(int row) const; // in the widget: rows waiting go in first

    bool isSorted() const { return sorted_; }
    int sortColumn() const { return column_; }
    bool sortAscending() const { return ascending_; }
    bool checkBoxesShown() const { return events_->checks; }
    // The row the keyboard stands on (None = none), and where a menu for it opens.
    RowId currentRow() const;
    RowId pressedRow() const { return RowId(events_->pressed); } // under the last press
    QPoint menuPoint() const; // global
    // Enter pressed on the widget w belongs to the list: it opens the current row.
    bool takesEnter(const QObject* w) const;
    // Puts rows and icons still waiting into the widget now.
    void flush();
    bool columnsSizedByUser() const { return userSized_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool before(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const;
    void sortNow();
    QTreeWidgetItem* at(int row) const; // in the widget or still waiting
    static RowId idOf(const QTreeWidgetItem* item); // None when it is none
    int widgetRows() const;
    void joinRows();
    void showIcons();
    void measure(const QTreeWidgetItem* it);
    void fitColumns();
    void showIndicator();
    void showTip(RowId row, const QPoint& global, bool refresh);
    void tipImageReady(const QString& path);
    QTreeWidgetItem* newRow(RowIcon icon);

    QPointer<QTreeWidget> w_;
    ItemEvents* events_ = nullptr; // a child of this view
    Thumbnails* thumbs_ = nullptr; // a child of this view
    std::vector<QTreeWidgetItem*> pending_; // rows not yet in the widget, owned here
    struct Row {
        QTreeWidgetItem* item;
        RowIcon icon; // the latest
        RowIcon shown; // on the widget
    };
    std::unordered_map<int, Row> byId_; // every row, in the widget or waiting
    std::vector<int> newIcons_; // rows whose icon changed since the last frame
    FramePacer* pacer_ = nullptr; // a child of this view
    // A blank row per icon and check box state: new rows are copies that share its data.
    std::map<std::pair<RowIcon, bool>, std::unique_ptr<QTreeWidgetItem>> blankRows_;
    bool flushQueued_ = false;
    bool sorted_ = false;
    int column_ = 0;
    bool ascending_ = true;
    bool userSized_ = false;
    int fitting_ = 0;
    // The widest text of each column's rows, each row measured once as it
    // joins: measuring the list again for every page's rows cost the window
    // a fifth of its time on a long crawl.
    std::array<int, 2> widest_ {};
    // The row whose tip shows, refreshed while it travels.
    RowId tipRow_ = RowId::None;
    QPoint tipAt_;
    QString tipImage_;
    QTimer tipRefresh_;
};

} // namespace qb
