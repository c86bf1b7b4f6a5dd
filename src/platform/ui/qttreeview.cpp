/*
 * Keeps a tree of nodes in a QTreeWidget and names each by a number, counted from 1 in the order
 * of adding. A new node gets its number at once but waits outside the widget until a queued flush
 * inserts the whole batch and then applies the waiting expansions. Calls that depend on the
 * widget's structure flush first, while texts, icons and check states are read and written on the
 * items directly, waiting or not. Changes made by the program raise a quiet counter shared with
 * the event helper and lower it again afterwards.
 */
#include "platform/ui/qttreeview.h"

#include "platform/ui/icons.h"
#include "platform/ui/itemevents.h"

#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTreeWidget>

#include <algorithm>
#include <map>

namespace qb {

namespace {
// Each item carries its icon's key, which image() reads back, and its own node number, which leads
// from an item to its place in nodes_.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kFitRows = 100; // nodes measured for the column's width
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
    // Sized by hand once per change: measuring every node on every layout
    // costs more than adding them.
    w_->header()->setSectionResizeMode(QHeaderView::Interactive);
    w_->header()->setStretchLastSection(false);
    w_->header()->setResizeContentsPrecision(kFitRows);
    w_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(w_, &QTreeWidget::itemExpanded, this, [this] { fitColumn(); });
    connect(w_, &QTreeWidget::itemCollapsed, this, [this] { fitColumn(); });
    w_->viewport()->installEventFilter(this);
    events_ = new ItemEvents(
        w_, [this](const QTreeWidgetItem* it) { return nodeOf(it); }, this);
    // The outer callbacks are looked up when an event arrives, so they may be set after
    // construction or left empty.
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
    events_->onMenuKey = [this] {
        if (onMenuKey)
            onMenuKey();
    };
}

// Only items still waiting are deleted here, and each takes along the children hung under it;
// those already inserted belong to the widget.
QtTreeView::~QtTreeView()
{
    for (const auto& [parent, it] : pending_)
        delete it;
}

void QtTreeView::queueFlush()
{
    if (flushQueued_)
        return;
    flushQueued_ = true;
    // Queued, so the flush runs once control is back in the event loop and a loop that adds many
    // nodes costs one insertion. Qt drops the call if this object is destroyed first.
    QMetaObject::invokeMethod(this, &QtTreeView::flush, Qt::QueuedConnection);
}

// May also be called directly ahead of the queued call, which then finds nothing waiting and
// returns.
void QtTreeView::flush()
{
    flushQueued_ = false;
    if (!w_ || (pending_.empty() && pendingExpand_.empty()))
        return;
    ++events_->quiet;
    // Each parent takes its waiting children in one insertion, in their order.
    std::vector<QTreeWidgetItem*> parents;
    // The map sorts by pointer, so the separate vector keeps the parents in the order they first
    // appear. Waiting pairs (A, x), (null, y), (A, z) give parents A, null, and A receives x and z
    // in one call.
    std::map<QTreeWidgetItem*, QList<QTreeWidgetItem*>> children;
    for (const auto& [parent, it] : pending_) {
        auto& list = children[parent];
        if (list.isEmpty())
            parents.push_back(parent);
        list.push_back(it);
    }
    // The items pass to the widget from here on; emptying the list first keeps them from being
    // inserted or deleted a second time.
    pending_.clear();
    for (QTreeWidgetItem* parent : parents) {
        if (parent)
            parent->addChildren(children[parent]);
        else
            w_->addTopLevelItems(children[parent]);
    }
    // Expansions come after the insertion because an item outside a widget cannot expand. They run
    // in the order requested, so the last one for a node wins.
    const auto expand = std::move(pendingExpand_);
    pendingExpand_.clear();
    for (const auto& [it, on] : expand)
        if (it->isExpanded() != on)
            it->setExpanded(on);
    --events_->quiet;
    fitColumn();
}

void QtTreeView::fitColumn()
{
    if (!w_)
        return;
    QHeaderView* h = w_->header();
    // The column is never narrower than the viewport: contents of 180 in a viewport of 240 give
    // 240, contents of 400 give 400 and a horizontal scroll range. The cast is needed because
    // QTreeView makes sizeHintForColumn() protected while the base class has it public.
    h->resizeSection(0,
        std::max(static_cast<QAbstractItemView*>(w_.data())->sizeHintForColumn(0), w_->viewport()->width()));
}

int QtTreeView::currentNode() const
{
    return w_ ? nodeOf(w_->currentItem()) : 0;
}

QPoint QtTreeView::menuPoint() const
{
    return ItemEvents::menuPoint(w_);
}

bool QtTreeView::eventFilter(QObject* watched, QEvent* event)
{
    if (w_ && watched == w_->viewport() && event->type() == QEvent::Resize) {
        // A change of height alone leaves the column as it is and skips the measuring.
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            fitColumn();
    }
    return QObject::eventFilter(watched, event);
}

QTreeWidgetItem* QtTreeView::item(int node) const
{
    const_cast<QtTreeView*>(this)->flush();
    return at(node);
}

// Does not flush, so the item returned may not be in the widget yet. Node n sits at index n - 1,
// and numbers outside 1 to nodeCount() give null.
QTreeWidgetItem* QtTreeView::at(int node) const
{
    if (node < 1 || node > nodeCount())
        return nullptr;
    return nodes_[static_cast<std::size_t>(node - 1)];
}

// The stored number counts only if nodes_ holds this very item under it; otherwise the result is
// 0, meaning no node.
int QtTreeView::nodeOf(const QTreeWidgetItem* it) const
{
    if (!it)
        return 0;
    const int n = it->data(0, kNodeRole).toInt();
    return at(n) == it ? n : 0;
}

void QtTreeView::clear()
{
    ++events_->quiet;
    for (const auto& [parent, it] : pending_)
        delete it;
    pending_.clear();
    pendingExpand_.clear();
    // Emptied before the widget is, so a lookup made while the widget clears finds no node instead
    // of an item being deleted. Numbering starts again from 1.
    nodes_.clear();
    if (w_)
        w_->clear();
    --events_->quiet;
}

int QtTreeView::addNode(int parent, const QString& text, NodeIcon image)
{
    if (!w_)
        return 0;
    ++events_->quiet;
    auto* it = new QTreeWidgetItem;
    it->setText(0, text);
    const QString key = icons::keyOf(image);
    it->setIcon(0, icons::image(key));
    it->setData(0, kKeyRole, key);
    // Taken before the item joins nodes_: with three nodes present the new one is number 4, the
    // same value returned at the end.
    it->setData(0, kNodeRole, nodeCount() + 1);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    if (events_->checks)
        ItemEvents::showCheckBox(it, true);
    // A parent that is no node yields a top-level node rather than a lost one.
    QTreeWidgetItem* p = at(parent);
    // If node 1 is waiting and node 2 is added under it, only node 1 enters pending_; listing both
    // would insert or delete node 2 twice.
    if (p && !p->treeWidget())
        p->addChild(it); // under a node still waiting: it goes in with its parent
    else
        pending_.emplace_back(p, it);
    nodes_.push_back(it);
    queueFlush();
    --events_->quiet;
    return nodeCount();
}

void QtTreeView::setNodeText(int node, const QString& text)
{
    if (QTreeWidgetItem* it = at(node)) {
        ++events_->quiet;
        it->setText(0, text);
        --events_->quiet;
    }
}

QString QtTreeView::nodeText(int node) const
{
    const QTreeWidgetItem* it = at(node);
    return it ? it->text(0) : QString();
}

void QtTreeView::setImage(int node, NodeIcon image)
{
    if (QTreeWidgetItem* it = at(node)) {
        ++events_->quiet;
        const QString key = icons::keyOf(image);
        it->setIcon(0, icons::image(key));
        it->setData(0, kKeyRole, key);
        --events_->quiet;
    }
}

NodeIcon QtTreeView::image(int node) const
{
    const QTreeWidgetItem* it = at(node);
    return icons::nodeIconOf(it ? it->data(0, kKeyRole).toString() : QString(), NodeIcon::Found);
}

void QtTreeView::setExpanded(int node, bool expanded)
{
    QTreeWidgetItem* it = at(node);
    if (!it)
        return;
    // A node only expands in the widget; while nodes wait, so do expansions.
    if (!pending_.empty() || !pendingExpand_.empty() || !it->treeWidget()) {
        // Queued behind earlier requests even when this node is already in the widget, so an older
        // waiting request cannot override a newer one.
        pendingExpand_.emplace_back(it, expanded);
        queueFlush();
    } else if (it->isExpanded() != expanded) {
        it->setExpanded(expanded);
    }
}

bool QtTreeView::isExpanded(int node) const
{
    // Without the flush an expansion still waiting would read as false.
    const_cast<QtTreeView*>(this)->flush();
    const QTreeWidgetItem* it = at(node);
    return it && it->isExpanded();
}

int QtTreeView::parentOf(int node) const
{
    // A node waiting to go under an inserted parent has no parent() until the flush. Top-level
    // nodes give 0.
    const_cast<QtTreeView*>(this)->flush();
    const QTreeWidgetItem* it = at(node);
    return it ? nodeOf(it->parent()) : 0;
}

void QtTreeView::setCheckBoxes(bool shown)
{
    // addNode() reads this flag too, so nodes added later match those changed here.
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
    const QTreeWidgetItem* it = at(node);
    return events_->checks && it && it->checkState(0) == Qt::Checked;
}

void QtTreeView::setEnabled(bool enabled)
{
    if (w_)
        w_->setEnabled(enabled);
}

} // namespace qb
