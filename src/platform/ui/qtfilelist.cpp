/*
 * Runs a two-column file list on a QTreeWidget while keeping large additions cheap. Unsorted rows
 * wait in pending_ until a queued joinRows inserts them together, and icon changes wait in
 * newIcons_ until the frame pacer calls showIcons. Reads by row number see the widget's rows
 * followed by the waiting ones, while byId_ finds a row's item by id wherever it stands. The list
 * raises events_->quiet around its own changes to items, so these do not pass for the user's.
 * Tooltips are rebuilt from tipOf for as long as they show.
 */
#include "platform/ui/qtfilelist.h"

#include "platform/ui/framepacer.h"
#include "platform/ui/icons.h"
#include "platform/ui/itemevents.h"
#include "platform/ui/japanesefont.h"
#include "platform/ui/thumbnails.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>

namespace qb {

namespace {
constexpr int kKeyRole = Qt::UserRole; // the key of the image the row draws
constexpr int kIdRole = Qt::UserRole + 1;
// Rows measured when the columns fit their contents: enough for a fair width,
// few enough that a list of thousands fits at once.
constexpr int kFitRows = 100;
// A tip on screen is rebuilt twice a second, so that figures in it keep up with the row.
constexpr int kTipRefreshMs = 500;

// Escaping comes first: done after the replacement, it would turn the breaks themselves into
// visible text.
QString tipHtml(const QString& plain)
{
    return plain.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

} // namespace

QtFileList::QtFileList(QTreeWidget* widget, QObject* parent, Timer* frames)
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
    w_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = w_->header();
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setResizeContentsPrecision(kFitRows);
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (onHeaderClick)
            onHeaderClick(logical + 1);
        // The header flips its arrow on every click; it shows what the list did.
        showIndicator();
    });
    // Only a width that changes while a mouse button is down counts as the user's choice, and
    // fitColumns raises fitting_ to exclude its own resizes. Once userSized_ is set, fitColumns
    // leaves the widths alone.
    connect(header, &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!fitting_ && QGuiApplication::mouseButtons() != Qt::NoButton)
            userSized_ = true;
    });
    connect(w_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* it, int) {
        const RowId row = idOf(it);
        if (row != RowId::None && onItemOpen)
            onItemOpen(row);
    });
    events_ = new ItemEvents(
        w_, [](const QTreeWidgetItem* it) { return static_cast<int>(idOf(it)); }, this);
    events_->onCheck = [this](int row) {
        if (onItemCheck)
            onItemCheck(RowId(row));
    };
    events_->onClick = [this](int row) {
        if (onItemClick)
            onItemClick(RowId(row));
    };
    events_->onMouseDown = [this](int button) {
        if (onMouseDown)
            onMouseDown(button);
    };
    events_->onMenuKey = [this] {
        if (onMenuKey)
            onMenuKey();
    };
    thumbs_ = new Thumbnails(this);
    connect(thumbs_, &Thumbnails::ready, this, &QtFileList::tipImageReady);
    tipRefresh_.setInterval(kTipRefreshMs);
    // The toolkit can take a tip away without telling the list, so the timer checks on each tick
    // and stops itself once no tip is left.
    connect(&tipRefresh_, &QTimer::timeout, this, [this] {
        if (!QToolTip::isVisible() || tipRow_ == RowId::None)
            tipRefresh_.stop();
        else
            showTip(tipRow_, tipAt_, true);
    });
    // Tooltip and resize events of the row area go to the viewport, so the filter sits there and
    // not on the tree widget.
    w_->viewport()->installEventFilter(this);
    pacer_ = new FramePacer(
        w_, [this] { showIcons(); }, frames, this);
    showIndicator();
}

// Waiting rows have no owner but this list; rows already joined belong to the widget and must not
// be deleted here.
QtFileList::~QtFileList()
{
    qDeleteAll(pending_);
}

int QtFileList::widgetRows() const
{
    return w_ ? w_->topLevelItemCount() : 0;
}

// Joins the waiting rows and shows pending icons first, so the caller gets an item that is in the
// widget and up to date. Code that only reads uses at, which changes nothing.
QTreeWidgetItem* QtFileList::item(int row) const
{
    const_cast<QtFileList*>(this)->flush();
    return at(row);
}

QTreeWidgetItem* QtFileList::at(int row) const
{
    if (!w_ || row < 1)
        return nullptr;
    const int inWidget = widgetRows();
    if (row <= inWidget)
        return w_->topLevelItem(row - 1);
    // With 10 rows in the widget and 3 waiting, row 12 gives index 1, the second waiting row; row
    // 14 gives 3, which is past the end, hence nullptr.
    const std::size_t waiting = static_cast<std::size_t>(row - inWidget - 1);
    return waiting < pending_.size() ? pending_[waiting] : nullptr;
}

RowId QtFileList::idOf(const QTreeWidgetItem* it)
{
    return it ? RowId(it->data(0, kIdRole).toInt()) : RowId::None;
}

RowId QtFileList::rowIdAt(int row) const
{
    return idOf(at(row));
}

void QtFileList::flush()
{
    joinRows();
    pacer_->flush();
}

// Runs from the queued call and also directly, before anything that needs every row in the widget.
// The flag is cleared first so that a later addRow can queue a new call; a queued call that comes
// after a direct one finds nothing to do.
void QtFileList::joinRows()
{
    flushQueued_ = false;
    if (!w_ || pending_.empty())
        return;
    ++events_->quiet;
    const QList<QTreeWidgetItem*> rows(pending_.begin(), pending_.end());
    pending_.clear();
    w_->addTopLevelItems(rows);
    --events_->quiet;
    // Measured only now, because an item has no model index, and so no size hint, before it is in
    // the widget.
    for (QTreeWidgetItem* it : rows)
        measure(it);
    fitColumns();
}

// The widths only grow until clear resets them, so fitting the columns never has to look through
// all rows again.
void QtFileList::measure(const QTreeWidgetItem* it)
{
    for (int c = 0; c < 2; ++c)
        widest_[static_cast<std::size_t>(c)] = std::max(
            widest_[static_cast<std::size_t>(c)], w_->sizeHintForIndex(w_->indexFromItem(it, c)).width());
}

// Deletes the waiting rows here and lets the widget delete its own. byId_ and newIcons_ are
// emptied along with them, since the items they lead to are gone. The sort settings and column
// widths the user dragged are kept.
void QtFileList::clear()
{
    ++events_->quiet;
    qDeleteAll(pending_);
    pending_.clear();
    byId_.clear();
    newIcons_.clear();
    widest_ = {};
    if (w_) {
        w_->clear();
        w_->horizontalScrollBar()->setValue(0);
    }
    --events_->quiet;
    tipRow_ = RowId::None;
}

// Equal texts come before each other in neither direction. Both the search in addRow and the
// stable sort need this strict order; turning the result round with a plain negation would break
// it for descending lists.
bool QtFileList::before(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const
{
    const int c = QString::compare(a->text(column_), b->text(column_), Qt::CaseInsensitive);
    return ascending_ ? c < 0 : c > 0;
}

void QtFileList::addRow(RowId id, const QString& text, RowIcon icon, const QString& url)
{
    if (!w_ || id == RowId::None || byId_.count(static_cast<int>(id)) != 0)
        return;
    QTreeWidgetItem* it = newRow(icon);
    it->setText(0, text);
    it->setText(1, url);
    it->setData(0, kIdRole, static_cast<int>(id));
    // The cloned row already draws this icon, so the wanted and the shown icon start out equal and
    // showIcons has nothing to do.
    byId_[static_cast<int>(id)] = { it, icon, icon };
    if (!sorted_) {
        // One insertion of many rows costs the widget about what one row does.
        pending_.push_back(it);
        if (!flushQueued_) {
            flushQueued_ = true;
            QMetaObject::invokeMethod(this, &QtFileList::joinRows, Qt::QueuedConnection);
        }
        return;
    }
    // The search below looks only at rows in the widget, so any still waiting have to join first.
    joinRows();
    ++events_->quiet;
    // After every row that does not sort after the new one: equal texts keep their arrival order.
    int lo = 0, hi = w_->topLevelItemCount();
    // Adding "b" to a, b, b, c in ascending order: mid 2 is "b", not after the new row, so lo
    // becomes 3; mid 3 is "c", so hi becomes 3. The row goes in at index 3, behind both equal
    // ones.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (before(it, w_->topLevelItem(mid)))
            hi = mid;
        else
            lo = mid + 1;
    }
    w_->insertTopLevelItem(lo, it);
    --events_->quiet;
    measure(it);
}

// Ten thousand rows are made in one go; a copy of a blank row shares the
// icon, key, flags and check box instead of setting each on every row.
QTreeWidgetItem* QtFileList::newRow(RowIcon icon)
{
    // One blank is kept per icon and check box state, so switching the boxes on or off picks
    // another blank and leaves none out of date.
    std::unique_ptr<QTreeWidgetItem>& blank = blankRows_[{ icon, events_->checks }];
    if (!blank) {
        const QString key = icons::keyOf(icon);
        blank = std::make_unique<QTreeWidgetItem>();
        blank->setIcon(0, icons::image(key));
        blank->setData(0, kKeyRole, key);
        blank->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        if (events_->checks)
            ItemEvents::showCheckBox(blank.get(), true);
    }
    return blank->clone();
}

int QtFileList::rowCount() const
{
    return widgetRows() + static_cast<int>(pending_.size());
}

QString QtFileList::rowText(int row) const
{
    const QTreeWidgetItem* it = at(row);
    return it ? it->text(0) : QString();
}

QString QtFileList::rowUrl(int row) const
{
    const QTreeWidgetItem* it = at(row);
    return it ? it->text(1) : QString();
}

// Gives the icon last set, even if the frame that draws it is still to come; a row that does not
// exist reads as Waiting.
RowIcon QtFileList::rowIcon(int row) const
{
    const auto found = byId_.find(static_cast<int>(idOf(at(row))));
    return found != byId_.end() ? found->second.icon : RowIcon::Waiting;
}

void QtFileList::setRowIcon(RowId id, RowIcon icon)
{
    const auto found = byId_.find(static_cast<int>(id));
    if (found == byId_.end() || found->second.icon == icon)
        return;
    found->second.icon = icon;
    // An id may be queued twice within a frame. The first pass in showIcons draws the latest icon
    // and the second finds shown equal to icon; a change that was taken back draws nothing.
    newIcons_.push_back(static_cast<int>(id));
    pacer_->request();
}

// A file's red and green icons often come within one frame: only the last shows.
void QtFileList::showIcons()
{
    ++events_->quiet;
    for (const int id : newIcons_) {
        const auto found = byId_.find(id);
        if (found == byId_.end())
            continue;
        Row& r = found->second;
        if (r.shown == r.icon)
            continue;
        const QString key = icons::keyOf(r.icon);
        {
            // The key goes with the icon's own change: one repaint of the row, not two.
            const QSignalBlocker once(r.item->treeWidget() ? r.item->treeWidget()->model() : nullptr);
            r.item->setData(0, kKeyRole, key);
        }
        r.item->setIcon(0, icons::image(key));
        r.shown = r.icon;
    }
    newIcons_.clear();
    --events_->quiet;
}

void QtFileList::setCheckBoxes(bool shown)
{
    // Set even without a widget, because newRow and isChecked go by it. Rows still waiting need
    // the change as well, since they were cloned under the old setting.
    events_->checks = shown;
    if (!w_)
        return;
    ++events_->quiet;
    for (int i = 0; i < w_->topLevelItemCount(); ++i)
        ItemEvents::showCheckBox(w_->topLevelItem(i), shown);
    for (QTreeWidgetItem* it : pending_)
        ItemEvents::showCheckBox(it, shown);
    --events_->quiet;
}

bool QtFileList::isChecked(int row) const
{
    const QTreeWidgetItem* it = at(row);
    return events_->checks && it && it->checkState(0) == Qt::Checked;
}

RowId QtFileList::currentRow() const
{
    return w_ ? idOf(w_->currentItem()) : RowId::None;
}

QPoint QtFileList::menuPoint() const
{
    return ItemEvents::menuPoint(w_);
}

// True only when the list itself has a current row to act on, so that Enter elsewhere, or in an
// empty list, is left to others.
bool QtFileList::takesEnter(const QObject* w) const
{
    return w_ && w == w_ && currentRow() != RowId::None;
}

void QtFileList::sortNow()
{
    joinRows();
    if (!w_ || w_->topLevelItemCount() < 2)
        return;
    ++events_->quiet;
    // Taking the rows out makes the widget move its current item, so it is remembered here and set
    // again after the sort.
    QTreeWidgetItem* current = w_->currentItem();
    std::vector<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<std::size_t>(w_->topLevelItemCount()));
    // Taking from the end shifts no other row. The reversal then restores the previous order,
    // which the stable sort keeps among equal texts.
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
    showIndicator();
}

void QtFileList::setSorted(bool on)
{
    // Switching sorting off keeps the rows where they are.
    sorted_ = on;
    if (on)
        sortNow();
    showIndicator();
}

void QtFileList::showIndicator()
{
    if (!w_)
        return;
    QHeaderView* h = w_->header();
    // With the header's signals held back, setting the arrow reaches no listener as a sort
    // request; the viewport is therefore told to repaint explicitly. Section -1 leaves no column
    // with an arrow.
    const QSignalBlocker quiet(h);
    h->setSortIndicatorShown(sorted_);
    h->setSortIndicator(sorted_ ? column_ : -1, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    h->viewport()->update();
}

void QtFileList::fitColumns()
{
    if (!w_ || userSized_)
        return;
    ++fitting_;
    QHeaderView* h = w_->header();
    const int room = w_->viewport()->width();
    // "名前" as wide as its texts, but never so wide that no URL shows beside it.
    int name = std::max(widest_[0], h->sectionSizeHint(0));
    // With room 500, texts 400 wide and a header hint of 60, the cap is max(300, 60), so the name
    // gets 300 and at least 200 remain for the URL. The header's own hint wins over the cap in a
    // very narrow list.
    name = std::min(name, std::max(room * 3 / 5, h->sectionSizeHint(0)));
    // "URL" as wide as its texts, and at least up to the list's right edge.
    const int url = std::max({ widest_[1], h->sectionSizeHint(1), room - name });
    h->resizeSection(0, name);
    h->resizeSection(1, url);
    --fitting_;
}

// A fresh hover passes refresh false and hides the old tip when the row has nothing to say. A
// refresh leaves the tip on screen alone and just forgets the row, which makes the timer stop at
// its next tick.
void QtFileList::showTip(RowId row, const QPoint& global, bool refresh)
{
    const auto found = byId_.find(static_cast<int>(row));
    QTreeWidgetItem* it = w_ && found != byId_.end() ? found->second.item : nullptr;
    const RowTip tip = it && tipOf ? tipOf(row) : RowTip {};
    if (!it || tip.text.isEmpty() || !it->treeWidget()) {
        if (!refresh)
            QToolTip::hideText();
        tipRow_ = RowId::None;
        return;
    }
    if (refresh) {
        // Only while the pointer still rests on that row.
        const QPoint local = w_->viewport()->mapFromGlobal(QCursor::pos());
        if (w_->itemAt(local) != it) {
            tipRow_ = RowId::None;
            return;
        }
    }
    QString html = tipHtml(tip.text);
    if (!tip.imagePath.isEmpty()) {
        // No entry means the thumbnail is not there yet, and tipImageReady shows the tip again
        // once it is. An entry with empty html stands for an image that could not be read.
        if (const Thumbnails::Thumb* t = thumbs_->find(tip.imagePath)) {
            const QString size = t->size.isValid()
                ? QStringLiteral(u"%1 × %2 ピクセル").arg(t->size.width()).arg(t->size.height())
                : QString();
            html = t->html.isEmpty() ? html + QStringLiteral(u"<br>（画像を読めません）")
                                     : QStringLiteral("<table><tr><td>") + t->html
                    + QStringLiteral("</td><td style=\"padding-left:6px\">") + html + QStringLiteral("<br>")
                    + size + QStringLiteral("</td></tr></table>");
        } else {
            html += QStringLiteral(u"<br>（縮小画像を用意しています…）");
        }
    }
    const QRect rect = w_->visualItemRect(it);
    // One family for the whole tip: "受信中： 500 バイト / 2,000 バイト" has a
    // number after kanji and one after kana.
    QString family = japaneseFamily(QToolTip::font());
    family.remove(u'\'').remove(u'"').remove(u'<').remove(u'>').remove(u'&');
    QToolTip::showText(global,
        QStringLiteral("<div style=\"white-space:pre; font-family:'%1'\">").arg(family) + html
            + QStringLiteral("</div>"),
        w_->viewport(), QRect(0, rect.top(), w_->viewport()->width(), rect.height()));
    // Remembered for the timer and for tipImageReady, which show the same row's tip again at the
    // same place.
    tipRow_ = row;
    tipAt_ = global;
    tipImage_ = tip.imagePath;
    if (!tipRefresh_.isActive())
        tipRefresh_.start();
}

// Thumbnails for rows the pointer has since left are ignored: the path must match the tip now on
// screen.
void QtFileList::tipImageReady(const QString& path)
{
    if (tipRow_ != RowId::None && path == tipImage_ && QToolTip::isVisible())
        showTip(tipRow_, tipAt_, true);
}

bool QtFileList::eventFilter(QObject* watched, QEvent* event)
{
    if (w_ && watched == w_->viewport()) {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            showTip(idOf(w_->itemAt(help->pos())), help->globalPos(), false);
            // The tip event ends here, so the widget does not follow up with a tip of its own;
            // resize events go on to the base class.
            return true;
        }
        // A change of width only: a scroll bar coming or going changes the height.
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() != resize->oldSize().width())
                fitColumns();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qb
