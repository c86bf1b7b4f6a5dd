#pragma once

#include "platform/treeview.h"

#include "platform/ui/itemevents.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace qb {

// The page tree on a QTreeWidget. Nodes are numbered from 1 in the order they
// were added, whatever their place in the tree. Events: onNodeClick for a
// left click on a node (not on its check box), onNodeCheck when the user
// toggles a check box, onMouseDown for every press (1 left, 2 right, 4 middle).
class QtTreeView : public QObject, public TreeView {
    Q_OBJECT
public:
    explicit QtTreeView(QTreeWidget* widget, QObject* parent = nullptr);

    void clear() override;
    int addNode(int parent, const QString& text, const QString& imageKey) override;
    int nodeCount() const override { return static_cast<int>(nodes_.size()); }
    void setNodeText(int node, const QString& text) override;
    void setImage(int node, const QString& imageKey) override;
    QString image(int node) const override;
    void setExpanded(int node, bool expanded) override;
    void setCheckBoxes(bool shown) override;
    void setEnabled(bool enabled) override;

    QString nodeText(int node) const;
    bool isExpanded(int node) const;
    bool checkBoxesShown() const { return events_->checks; }
    bool isChecked(int node) const;
    int parentOf(int node) const; // 0 for a top-level node
    QTreeWidgetItem* item(int node) const;
    int nodeOf(const QTreeWidgetItem* item) const; // 0 when it is none of ours

private:
    QPointer<QTreeWidget> w_;
    ItemEvents* events_ = nullptr; // a child of this view
    std::vector<QTreeWidgetItem*> nodes_;
};

} // namespace qb
