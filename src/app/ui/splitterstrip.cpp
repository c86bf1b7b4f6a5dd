/*
 * Turns a left-button drag into pressed, moved and released signals, with moving_ carrying the
 * state from one event to the next.
 */
#include "app/ui/splitterstrip.h"

#include <QMouseEvent>

namespace qb {

SplitterStrip::SplitterStrip(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SplitterStrip::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    moving_ = true;
    emit pressed();
}

void SplitterStrip::mouseMoveEvent(QMouseEvent* e)
{
    if (moving_)
        emit moved(static_cast<int>(e->position().x()));
}

void SplitterStrip::mouseReleaseEvent(QMouseEvent* e)
{
    // Letting go of another button during a drag does not end it.
    if (!moving_ || e->button() != Qt::LeftButton)
        return;
    // Cleared first, so a slot on released() finds isMoving() false.
    moving_ = false;
    emit released();
}

} // namespace qb
