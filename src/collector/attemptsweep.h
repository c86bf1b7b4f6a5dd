#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

// Clearing part files that no attempt can go on from.
namespace qb::collector {

// A part file untouched for this long is not resumed: its server has most
// likely moved on, and it only takes room.
inline constexpr qint64 kPartKeepDays = 7;

// Removes from folder (not below it) every part file that cannot be resumed:
// one without a sidecar that names its URL and version, an empty one, one
// older than kPartKeepDays; and every sidecar without its part file. Paths in
// busy (files of running attempts) stay as they are.
void sweepParts(const QString& folder, const QSet<QString>& busy, const QDateTime& now);

} // namespace qb::collector
