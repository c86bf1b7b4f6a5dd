#pragma once

#include "base/state.h"

namespace qb::collector {

// The local path of a file URL below the storage folder; touches nothing.
// Escapes are decoded where that is safe, and a query is folded into the
// file name, so that each URL has a name of its own.
QString localPathOf(const Shared& s, const QString& url);
// The path earlier versions gave: escapes and the query as written.
QString escapedPathOf(const Shared& s, const QString& url);
// The same path with its missing folders created.
QString makeLocalPath(const Shared& s, const QString& url);
// Creates the missing folders above a local path.
void makeFoldersOf(const QString& path);

} // namespace qb::collector
