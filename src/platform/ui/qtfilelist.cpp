#include "platform/ui/qtfilelist.h"

#include "platform/ui/icons.h"
#include "platform/ui/itemevents.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace qb {

namespace {
constexpr int kKeyRole = Qt::UserRole;
} // namespace

QtFileList::QtFileList(QTreeWidget* widget, QObject* parent)
    : QObject(parent)
    , w_(widget)
{
    w_->setColumnCount(2);
    w_->setHeaderLabels({ QStringLiteral(u"名前"), QStringLiteral("URL") });
    w_->setRootIsDecorated(false);
    w_->setItemsExpandable(false);
    w_->setUniformRowHeights(true);
    w_->setAllColumnsShowFocus(true);
    w_->setSelectionMode(QAbstractItemView::SingleSelection);
    w_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w_->setSortingEnabled(false);
    w_->setIconSize(QSize(16, 16));
    w_->header()->setSectionsClickable(true);
    w_->header()->setStretchLastSection(false);
    w_->header()->setSectionResizeMode(QHeaderView::Interactive);
    connect(w_->header(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (onHeaderClick)
            onHeaderClick(logical + 1);
    });
    events_ = new ItemEvents(
        w_, [this](const QTreeWidgetItem* it) { return rowOf(it); }, this);
    events_->onCheck = [this](int row) {
        if (onItemCheck)
            onItemCheck(row);
    };
    events_->onClick = [this](int row) {
        if (onItemClick)
            onItemClick(row);
    };
    events_->onMouseDown = [this](int button) {
        if (onMouseDown)
            onMouseDown(button);
    };
}

QTreeWidgetItem* QtFileList::item(int row) const
{
    if (!w_ || row < 1 || row > w_->topLevelItemCount())
        return nullptr;
    return w_->topLevelItem(row - 1);
}

int QtFileList::rowOf(const QTreeWidgetItem* it) const
{
    if (!w_ || !it)
        return 0;
    const int i = w_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(it));
    return i < 0 ? 0 : i + 1;
}

void QtFileList::clear()
{
    ++events_->quiet;
    if (w_)
        w_->clear();
    --events_->quiet;
}

bool QtFileList::before(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const
{
    const int c = QString::compare(a->text(column_), b->text(column_), Qt::CaseInsensitive);
    return ascending_ ? c < 0 : c > 0;
}

int QtFileList::addRow(const QString& text, const QString& iconKey, const QString& url)
{
    if (!w_)
        return 0;
    ++events_->quiet;
    auto* it = new QTreeWidgetItem;
    it->setText(0, text);
    it->setText(1, url);
    it->setIcon(0, icons::image(iconKey));
    it->setData(0, kKeyRole, iconKey);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    if (events_->checks)
        ItemEvents::showCheckBox(it, true);
    int at = w_->topLevelItemCount();
    if (sorted_) {
        // After every row that does not sort after the new one: equal texts keep their arrival order.
        int lo = 0, hi = at;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (before(it, w_->topLevelItem(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        at = lo;
    }
    w_->insertTopLevelItem(at, it);
    --events_->quiet;
    return at + 1;
}

int QtFileList::rowCount() const
{
    return w_ ? w_->topLevelItemCount() : 0;
}

QString QtFileList::rowText(int row) const
{
    const QTreeWidgetItem* it = item(row);
    return it ? it->text(0) : QString();
}

QString QtFileList::rowUrl(int row) const
{
    const QTreeWidgetItem* it = item(row);
    return it ? it->text(1) : QString();
}

QString QtFileList::rowIcon(int row) const
{
    const QTreeWidgetItem* it = item(row);
    return it ? it->data(0, kKeyRole).toString() : QString();
}

void QtFileList::setRowIcon(int row, const QString& iconKey)
{
    if (QTreeWidgetItem* it = item(row)) {
        ++events_->quiet;
        it->setIcon(0, icons::image(iconKey));
        it->setData(0, kKeyRole, iconKey);
        --events_->quiet;
    }
}

void QtFileList::setCheckBoxes(bool shown)
{
    events_->checks = shown;
    if (!w_)
        return;
    ++events_->quiet;
    for (int i = 0; i < w_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = w_->topLevelItem(i);
        ItemEvents::showCheckBox(it, shown);
    }
    --events_->quiet;
}

bool QtFileList::isChecked(int row) const
{
    const QTreeWidgetItem* it = item(row);
    return events_->checks && it && it->checkState(0) == Qt::Checked;
}

void QtFileList::sortNow()
{
    if (!w_ || w_->topLevelItemCount() < 2)
        return;
    ++events_->quiet;
    QTreeWidgetItem* current = w_->currentItem();
    std::vector<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<std::size_t>(w_->topLevelItemCount()));
    while (w_->topLevelItemCount() > 0)
        rows.push_back(w_->takeTopLevelItem(w_->topLevelItemCount() - 1));
    std::reverse(rows.begin(), rows.end());
    std::stable_sort(rows.begin(), rows.end(),
        [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return before(a, b); });
    QList<QTreeWidgetItem*> list(rows.begin(), rows.end());
    w_->addTopLevelItems(list);
    if (current)
        w_->setCurrentItem(current);
    --events_->quiet;
}

void QtFileList::sortBy(int column, bool ascending)
{
    if (column < 0 || column > 1)
        return;
    column_ = column;
    ascending_ = ascending;
    sorted_ = true;
    sortNow();
}

void QtFileList::setSorted(bool on)
{
    // Switching sorting off keeps the rows where they are.
    sorted_ = on;
    if (on)
        sortNow();
}

} // namespace qb
