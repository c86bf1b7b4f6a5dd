#pragma once

#include <QDateTime>
#include <QMultiHash>
#include <QSet>
#include <QString>

// Clearing part files that no attempt can go on from. Only what this program
// wrote goes: a part file with a sidecar of ours, and the leftovers of the
// files this run stores. A hidden ".notes.part" of the user's stays.
namespace qb::collector {

// A part file untouched for this long is not resumed: its server has most
// likely moved on, and it only takes room.
inline constexpr qint64 kPartKeepDays = 7;

// Part files found without a sidecar of ours, by the hidden stem of the
// target they would belong to (see strayKeyOf): another program's, or ours
// left by a crash. Only an attempt at that target takes them away.
using StrayParts = QMultiHash<QString, QString>;

// Removes from folder (not below it) every part file with a sidecar of ours
// that cannot be resumed (an empty one, one older than kPartKeepDays, one the
// sidecar does not describe) and every sidecar of ours without its part file;
// the part files without a sidecar of ours go to strays. Paths in busy (files
// of running attempts) stay as they are.
void sweepParts(const QString& folder, const QSet<QString>& busy, const QDateTime& now, StrayParts& strays);

// The key of a target's leftovers in StrayParts.
QString strayKeyOf(const QString& target);
// Removes the strays that belong to target: its part file and the private
// files of its attempts.
void dropStraysOf(StrayParts& strays, const QString& target);

} // namespace qb::collector
