#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace qb {

// The events the tree and the list raise from their QTreeWidget: a toggle of
// a check box is a check and never also a click; every press on the view
// reports its button (1 left, 2 right, 4 middle), a right press after making
// the item under the pointer current; the context-menu key and Shift+F10
// report a menu key.
class ItemEvents : public QObject {
public:
    using IndexOf = std::function<int(const QTreeWidgetItem*)>; // 0 = none of ours
    // Lives as long as owner, the view that hands the events on.
    ItemEvents(QTreeWidget* widget, IndexOf indexOf, QObject* owner);

    // Gives an item an unticked check box, or takes its box away.
    static void showCheckBox(QTreeWidgetItem* item, bool shown);
    // Where a pop-up menu opened from the keyboard goes: under the current item
    // when it is in view, else the view's corner; the pointer without a view.
    static QPoint menuPoint(const QTreeWidget* widget);

    std::function<void(int index)> onCheck;
    std::function<void(int index)> onClick;
    std::function<void(int button)> onMouseDown;
    std::function<void()> onMenuKey;

    int pressed = 0; // the index under the last press, 0 = none
    bool checks = false; // the view shows check boxes
    int quiet = 0; // above 0 while the view changes its own items

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed(QTreeWidgetItem* item);
    void clicked(QTreeWidgetItem* item);

    QPointer<QTreeWidget> w_;
    IndexOf indexOf_;
    bool checkToggled_ = false; // the current press toggled a check box
};

} // namespace qb
