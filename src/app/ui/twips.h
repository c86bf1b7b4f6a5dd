#pragma once

#include <QWidget>

#include <cmath>

// Twips (1/1440 inch) to pixels and back at a widget's logical resolution.
namespace qb::twips {

inline int toPxX(const QWidget* w, double tw)
{
    return static_cast<int>(std::lround(tw * w->logicalDpiX() / 1440.0));
}
inline int toPxY(const QWidget* w, double tw)
{
    return static_cast<int>(std::lround(tw * w->logicalDpiY() / 1440.0));
}
inline int fromPxX(const QWidget* w, int px)
{
    return static_cast<int>(std::lround(px * 1440.0 / w->logicalDpiX()));
}
inline int fromPxY(const QWidget* w, int px)
{
    return static_cast<int>(std::lround(px * 1440.0 / w->logicalDpiY()));
}

} // namespace qb::twips
