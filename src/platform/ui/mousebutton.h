#pragma once

#include <Qt>

namespace qb {

// The button codes the views report: 1 left, 2 right, 4 middle; 0 for others.
inline int mouseButtonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

} // namespace qb
