#include "platform/ui/qttreeview.h"

#include "platform/ui/icons.h"
#include "platform/ui/itemevents.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace qb {

namespace {
constexpr int kKeyRole = Qt::UserRole;
constexpr int kNodeRole = Qt::UserRole + 1;
} // namespace

QtTreeView::QtTreeView(QTreeWidget* widget, QObject* parent)
    : QObject(parent)
    , w_(widget)
{
    w_->setColumnCount(1);
    w_->setHeaderHidden(true);
    w_->setUniformRowHeights(true);
    w_->setSelectionMode(QAbstractItemView::SingleSelection);
    w_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w_->setIconSize(QSize(16, 16));
    w_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    w_->header()->setStretchLastSection(false);
    events_ = new ItemEvents(
        w_, [this](const QTreeWidgetItem* it) { return nodeOf(it); }, this);
    events_->onCheck = [this](int i) {
        if (onNodeCheck)
            onNodeCheck(i);
    };
    events_->onClick = [this](int i) {
        if (onNodeClick)
            onNodeClick(i);
    };
    events_->onMouseDown = [this](int button) {
        if (onMouseDown)
            onMouseDown(button);
    };
}

QTreeWidgetItem* QtTreeView::item(int node) const
{
    if (node < 1 || node > nodeCount())
        return nullptr;
    return nodes_[static_cast<std::size_t>(node - 1)];
}

int QtTreeView::nodeOf(const QTreeWidgetItem* it) const
{
    if (!it)
        return 0;
    const int n = it->data(0, kNodeRole).toInt();
    return item(n) == it ? n : 0;
}

void QtTreeView::clear()
{
    ++events_->quiet;
    nodes_.clear();
    if (w_)
        w_->clear();
    --events_->quiet;
}

int QtTreeView::addNode(int parent, const QString& text, const QString& imageKey)
{
    if (!w_)
        return 0;
    ++events_->quiet;
    auto* it = new QTreeWidgetItem;
    it->setText(0, text);
    it->setIcon(0, icons::image(imageKey));
    it->setData(0, kKeyRole, imageKey);
    it->setData(0, kNodeRole, nodeCount() + 1);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    if (events_->checks)
        ItemEvents::showCheckBox(it, true);
    // A parent that is no node yields a top-level node rather than a lost one.
    if (QTreeWidgetItem* p = item(parent))
        p->addChild(it);
    else
        w_->addTopLevelItem(it);
    nodes_.push_back(it);
    --events_->quiet;
    return nodeCount();
}

void QtTreeView::setNodeText(int node, const QString& text)
{
    if (QTreeWidgetItem* it = item(node)) {
        ++events_->quiet;
        it->setText(0, text);
        --events_->quiet;
    }
}

QString QtTreeView::nodeText(int node) const
{
    const QTreeWidgetItem* it = item(node);
    return it ? it->text(0) : QString();
}

void QtTreeView::setImage(int node, const QString& imageKey)
{
    if (QTreeWidgetItem* it = item(node)) {
        ++events_->quiet;
        it->setIcon(0, icons::image(imageKey));
        it->setData(0, kKeyRole, imageKey);
        --events_->quiet;
    }
}

QString QtTreeView::image(int node) const
{
    const QTreeWidgetItem* it = item(node);
    return it ? it->data(0, kKeyRole).toString() : QString();
}

void QtTreeView::setExpanded(int node, bool expanded)
{
    if (QTreeWidgetItem* it = item(node))
        it->setExpanded(expanded);
}

bool QtTreeView::isExpanded(int node) const
{
    const QTreeWidgetItem* it = item(node);
    return it && it->isExpanded();
}

int QtTreeView::parentOf(int node) const
{
    const QTreeWidgetItem* it = item(node);
    return it ? nodeOf(it->parent()) : 0;
}

void QtTreeView::setCheckBoxes(bool shown)
{
    events_->checks = shown;
    ++events_->quiet;
    // Shown boxes start unticked; hidden ones lose their state with them.
    for (QTreeWidgetItem* it : nodes_) {
        ItemEvents::showCheckBox(it, shown);
    }
    --events_->quiet;
}

bool QtTreeView::isChecked(int node) const
{
    const QTreeWidgetItem* it = item(node);
    return events_->checks && it && it->checkState(0) == Qt::Checked;
}

void QtTreeView::setEnabled(bool enabled)
{
    if (w_)
        w_->setEnabled(enabled);
}

} // namespace qb
