/*
 * String helpers that share no state.
 */
#include "crawler/links.h"

namespace qb::crawler {
// No space replaces a break: "a\r\nb" becomes "ab".
QString stripLineBreaks(const QString& text) { QString t = text; t.remove(u'\r'); t.remove(u'\n'); return t; }
bool matchesFileType(QStringView, QStringView) { return false; }
} // namespace qb::crawler
