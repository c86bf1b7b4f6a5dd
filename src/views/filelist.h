#pragma once

#include "app/ctx.h"

namespace qb::views {

// A URL is listed when it holds no "?", is not a page and matches the type.
bool isListFile(QStringView url, QStringView fileType);
// The type box's click: empty the list and list the matching files again.
void typeBoxClicked(Ctx& ctx, const QString& fileType);
// Appends a row for every listed child of link.
void rebuildFileList(Ctx& ctx, int link);

} // namespace qb::views
