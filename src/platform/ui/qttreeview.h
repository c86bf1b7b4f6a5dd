#pragma once

#include "platform/treeview.h"

#include "platform/ui/itemevents.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <utility>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace qb {

// The page tree on a QTreeWidget. Nodes are numbered from 1 in the order they
// were added, whatever their place in the tree. Events: onNodeClick for a
// left click on a node (not on its check box), onNodeCheck when the user
// toggles a check box, onMouseDown for every press (1 left, 2 right, 4 middle),
// onMenuKey for the context-menu key and Shift+F10.
//
// Nodes added under a node already in the widget join it together when
// control returns to the event loop, or as soon as something needs the
// widget's own nodes; the port's calls see them at once. The column is as
// wide as the widest node in view, at least the tree's width.
class QtTreeView : public QObject, public TreeView {
    Q_OBJECT
public:
    explicit QtTreeView(QTreeWidget* widget, QObject* parent = nullptr);
    ~QtTreeView() override;

    void clear() override;
    int addNode(int parent, const QString& text, NodeIcon image) override;
    int nodeCount() const override { return static_cast<int>(nodes_.size()); }
    void setNodeText(int node, const QString& text) override;
    void setImage(int node, NodeIcon image) override;
    NodeIcon image(int node) const override;
    void setExpanded(int node, bool expanded) override;
    void setCheckBoxes(bool shown) override;
    void setEnabled(bool enabled) override;

    QString nodeText(int node) const;
    bool isExpanded(int node) const;
    bool checkBoxesShown() const { return events_->checks; }
    bool isChecked(int node) const;
    int parentOf(int node) const; // 0 for a top-level node
    QTreeWidgetItem* item(int node) const; // in the widget: nodes waiting go in first
    int nodeOf(const QTreeWidgetItem* item) const; // 0 when it is none of ours
    // The node the keyboard stands on (0 = none), and where a menu for it opens.
    int currentNode() const;
    int pressedNode() const { return events_->pressed; } // under the last press, 0 = none
    QPoint menuPoint() const; // global
    // Puts nodes still waiting into the widget now.
    void flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* at(int node) const; // in the widget or still waiting
    void queueFlush();
    void fitColumn();

    QPointer<QTreeWidget> w_;
    ItemEvents* events_ = nullptr; // a child of this view
    std::vector<QTreeWidgetItem*> nodes_;
    // Nodes waiting for a parent in the widget (nullptr: the top level); a node
    // under a waiting node goes in with it.
    std::vector<std::pair<QTreeWidgetItem*, QTreeWidgetItem*>> pending_;
    std::vector<std::pair<QTreeWidgetItem*, bool>> pendingExpand_;
    bool flushQueued_ = false;
};

} // namespace qb
