#pragma once

#include "base/state.h"

namespace qb::collector {

// The local path of a file URL below the storage folder; touches nothing.
QString localPathOf(const Shared& s, const QString& url);
// The same path with its missing folders created.
QString makeLocalPath(const Shared& s, const QString& url);
// Creates the missing folders above a local path.
void makeFoldersOf(const QString& path);

} // namespace qb::collector
