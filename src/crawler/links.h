#pragma once

#include "app/ctx.h"

namespace qb::crawler {

// Removes every CR and LF.
QString stripLineBreaks(const QString& text);
// The last three characters of the lower-cased URL equal the type, or the type
// is "other" and they are none of the nine named types.
bool matchesFileType(QStringView url, QStringView fileType);

} // namespace qb::crawler
