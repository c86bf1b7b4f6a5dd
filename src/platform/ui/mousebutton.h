#pragma once

#include "platform/mouse.h"

#include <Qt>

namespace qb {

// The code a view reports for a Qt button; 0 for others.
inline int mouseButtonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return mouse::Left;
    case Qt::RightButton:
        return mouse::Right;
    case Qt::MiddleButton:
        return mouse::Middle;
    default:
        return 0;
    }
}

} // namespace qb
