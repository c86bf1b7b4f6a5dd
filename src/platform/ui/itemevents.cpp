/*
 * Translates the raw signals and input events of a QTreeWidget into check, click, mouse-button and
 * menu-key callbacks that speak of indexes instead of items. Item signals pass through changed()
 * and clicked(), input events through the event filter. The two paths share checkToggled_: a press
 * clears it, a toggle sets it, and the click that follows uses it up. Callers raise quiet around
 * their own changes to items so that these are not reported as the user's.
 */
#include "platform/ui/itemevents.h"

#include "platform/ui/mousebutton.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

namespace qb {

namespace {
// The check state last seen, to tell a toggle from other changes of an item.
constexpr int kCheckRole = Qt::UserRole + 2;
} // namespace

ItemEvents::ItemEvents(QTreeWidget* widget, IndexOf indexOf, QObject* owner)
    : QObject(owner)
    , w_(widget)
    , indexOf_(std::move(indexOf))
{
    // Mouse presses arrive at the viewport, key presses at the widget itself, so both are
    // filtered.
    w_->viewport()->installEventFilter(this);
    w_->installEventFilter(this);
    connect(w_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int) { changed(it); });
    connect(w_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) { clicked(it); });
}

// The state is stored in kCheckRole as well, so a later change of text or icon does not look like
// a toggle. Clearing Qt::CheckStateRole altogether is what removes the box; an unticked state
// would still draw one.
void ItemEvents::showCheckBox(QTreeWidgetItem* it, bool shown)
{
    if (shown) {
        it->setCheckState(0, Qt::Unchecked);
        it->setData(0, kCheckRole, int(Qt::Unchecked));
    } else {
        it->setData(0, Qt::CheckStateRole, QVariant());
        it->setData(0, kCheckRole, QVariant());
    }
}

void ItemEvents::changed(QTreeWidgetItem* it)
{
    if (quiet || !checks)
        return;
    const int index = indexOf_(it);
    if (index == 0)
        return;
    // itemChanged comes for a change of text or icon too; only a check state that differs from the
    // remembered one is a toggle.
    const QVariant state = it->data(0, Qt::CheckStateRole);
    if (state == it->data(0, kCheckRole))
        return;
    // Storing the new state raises itemChanged again; quiet stops that nested call at the top.
    ++quiet;
    it->setData(0, kCheckRole, state);
    --quiet;
    checkToggled_ = true;
    if (onCheck)
        onCheck(index);
}

void ItemEvents::clicked(QTreeWidgetItem* it)
{
    // The click belongs to the press that toggled the box and was already reported as a check.
    if (checkToggled_) {
        checkToggled_ = false;
        return;
    }
    const int index = indexOf_(it);
    if (index != 0 && onClick)
        onClick(index);
}

bool ItemEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (w_ && watched == w_->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A toggle made with the keyboard sets the flag without a click to follow; cleared here,
        // it cannot swallow the click of this press.
        checkToggled_ = false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int button = mouseButtonCode(mouse->button());
        QTreeWidgetItem* under = w_->itemAt(mouse->position().toPoint());
        pressed = under ? indexOf_(under) : 0;
        // The menu that a right press opens is about the item under the pointer.
        if (button == mouse::Right && pressed != 0) {
            ++quiet;
            w_->setCurrentItem(under);
            --quiet;
        }
        if (button != 0 && onMouseDown)
            onMouseDown(button);
    }
    if (w_ && watched == w_.data()) {
        bool menuKey = false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The modifiers must be Shift alone: Ctrl+Shift+F10 is not a menu key.
            menuKey = key->key() == Qt::Key_Menu
                || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        } else if (event->type() == QEvent::ContextMenu) {
            // The platform's own context-menu request from the keyboard; the
            // mouse's goes through the press above.
            menuKey = static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse;
        }
        if (menuKey) {
            if (onMenuKey)
                onMenuKey();
            // Consumed, so the view does not act on the same key or request as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QPoint ItemEvents::menuPoint(const QTreeWidget* widget)
{
    if (!widget)
        return QCursor::pos();
    QWidget* vp = widget->viewport();
    // Without a current item the rectangle is invalid and the viewport's corner is used.
    const QRect r = widget->visualItemRect(widget->currentItem());
    // The row's height serves as an indent: a row with left 0, height 16 and bottom 31 puts the
    // menu at (16, 31).
    if (r.isValid() && vp->rect().intersects(r))
        return vp->mapToGlobal(QPoint(r.left() + r.height(), r.bottom()));
    return vp->mapToGlobal(QPoint(0, 0));
}

} // namespace qb
