/*
 * Maps icons to their image keys and back. The switches in keyOf hold the only copy of the names;
 * the reverse lookups try each listed icon through keyOf, so both directions agree.
 */
#include "platform/iconkeys.h"

#include <array>

namespace qb::icons {

namespace {

// An icon left out of these arrays still has a key, but looking that key up gives the fallback.
constexpr std::array kRowIcons { RowIcon::Waiting, RowIcon::Travelling, RowIcon::Stored, RowIcon::Failed,
    RowIcon::Stopped };
constexpr std::array kNodeIcons { NodeIcon::OpenFetching, NodeIcon::OpenScanned, NodeIcon::Fetching,
    NodeIcon::Scanned, NodeIcon::Found, NodeIcon::Failed };

} // namespace

QString keyOf(RowIcon icon)
{
    switch (icon) {
    case RowIcon::Waiting:
        return QStringLiteral("ListY");
    case RowIcon::Travelling:
        return QStringLiteral("ListR");
    case RowIcon::Stored:
        return QStringLiteral("ListG");
    case RowIcon::Failed:
        return QStringLiteral("ListP");
    case RowIcon::Stopped:
        return QStringLiteral("ListS");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString keyOf(NodeIcon icon)
{
    switch (icon) {
    case NodeIcon::OpenFetching:
        return QStringLiteral("OpenR");
    case NodeIcon::OpenScanned:
        return QStringLiteral("OpenG");
    case NodeIcon::Fetching:
        return QStringLiteral("CloseR");
    case NodeIcon::Scanned:
        return QStringLiteral("CloseG");
    case NodeIcon::Found:
        return QStringLiteral("CloseY");
    case NodeIcon::Failed:
        return QStringLiteral("CloseP");
    }
    return {};
}

RowIcon rowIconOf(const QString& key, RowIcon fallback)
{
    for (const RowIcon i : kRowIcons)
        if (keyOf(i) == key)
            return i;
    return fallback;
}

NodeIcon nodeIconOf(const QString& key, NodeIcon fallback)
{
    // The match is exact and case-sensitive: "OpenG" gives OpenScanned, while "openg" or a row's
    // "ListG" gives the fallback.
    for (const NodeIcon i : kNodeIcons)
        if (keyOf(i) == key)
            return i;
    return fallback;
}

} // namespace qb::icons
