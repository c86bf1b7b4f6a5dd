#pragma once

#include "collector/attemptfile.h"

#include <optional>

// The sidecar beside a kept part file: a few lines that say which URL and
// which version of its file the part holds.
namespace qb::collector {

// The most a sidecar may take: a URL, a validator and a number.
inline constexpr qint64 kMaxSidecarBytes = 16 * 1024;

// None when missing, unreadable, too large or not a sidecar, or when it names
// no URL or no validator.
std::optional<PartInfo> readSidecar(const QString& path);
// The file begins with the mark that names this program as its writer,
// whether or not the rest can be read.
bool sidecarIsOurs(const QString& path);
// Replaces the sidecar in one step: it is whole or absent, never cut.
bool writeSidecar(const QString& path, const PartInfo& info);

// A validator fit to be sent back: printable ASCII, not too long.
bool sendableValidator(QByteArrayView v);

} // namespace qb::collector
