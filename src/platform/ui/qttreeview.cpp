#include "platform/ui/qttreeview.h"

#include "platform/ui/icons.h"
#include "platform/ui/mousebutton.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

namespace qb {

namespace {
constexpr int kKeyRole = Qt::UserRole;
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kCheckRole = Qt::UserRole + 2; // the check state last seen, to tell a toggle from other changes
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
    w_->viewport()->installEventFilter(this);
    connect(w_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int) { itemChanged(it); });
    connect(w_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) { itemClicked(it); });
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
    ++quiet_;
    nodes_.clear();
    if (w_)
        w_->clear();
    --quiet_;
}

int QtTreeView::addNode(int parent, const QString& text, const QString& imageKey)
{
    if (!w_)
        return 0;
    ++quiet_;
    auto* it = new QTreeWidgetItem;
    it->setText(0, text);
    it->setIcon(0, icons::image(imageKey));
    it->setData(0, kKeyRole, imageKey);
    it->setData(0, kNodeRole, nodeCount() + 1);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    if (checks_) {
        it->setCheckState(0, Qt::Unchecked);
        it->setData(0, kCheckRole, int(Qt::Unchecked));
    }
    // A parent that is no node yields a top-level node rather than a lost one.
    if (QTreeWidgetItem* p = item(parent))
        p->addChild(it);
    else
        w_->addTopLevelItem(it);
    nodes_.push_back(it);
    --quiet_;
    return nodeCount();
}

void QtTreeView::setNodeText(int node, const QString& text)
{
    if (QTreeWidgetItem* it = item(node)) {
        ++quiet_;
        it->setText(0, text);
        --quiet_;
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
        ++quiet_;
        it->setIcon(0, icons::image(imageKey));
        it->setData(0, kKeyRole, imageKey);
        --quiet_;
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
    checks_ = shown;
    ++quiet_;
    // Shown boxes start unticked; hidden ones lose their state with them.
    for (QTreeWidgetItem* it : nodes_) {
        if (shown) {
            it->setCheckState(0, Qt::Unchecked);
            it->setData(0, kCheckRole, int(Qt::Unchecked));
        } else {
            it->setData(0, Qt::CheckStateRole, QVariant());
            it->setData(0, kCheckRole, QVariant());
        }
    }
    --quiet_;
}

bool QtTreeView::isChecked(int node) const
{
    const QTreeWidgetItem* it = item(node);
    return checks_ && it && it->checkState(0) == Qt::Checked;
}

void QtTreeView::setEnabled(bool enabled)
{
    if (w_)
        w_->setEnabled(enabled);
}

void QtTreeView::itemChanged(QTreeWidgetItem* it)
{
    if (quiet_ || !checks_)
        return;
    const int node = nodeOf(it);
    if (node == 0)
        return;
    const QVariant state = it->data(0, Qt::CheckStateRole);
    if (state == it->data(0, kCheckRole))
        return;
    ++quiet_;
    it->setData(0, kCheckRole, state);
    --quiet_;
    checkToggled_ = true;
    if (onNodeCheck)
        onNodeCheck(node);
}

void QtTreeView::itemClicked(QTreeWidgetItem* it)
{
    // A click on the check box is a check, not a click on the node.
    if (checkToggled_) {
        checkToggled_ = false;
        return;
    }
    const int node = nodeOf(it);
    if (node != 0 && onNodeClick)
        onNodeClick(node);
}

bool QtTreeView::eventFilter(QObject* watched, QEvent* event)
{
    if (w_ && watched == w_->viewport() && event->type() == QEvent::MouseButtonPress) {
        checkToggled_ = false;
        const int button = mouseButtonCode(static_cast<QMouseEvent*>(event)->button());
        if (button != 0 && onMouseDown)
            onMouseDown(button);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qb
