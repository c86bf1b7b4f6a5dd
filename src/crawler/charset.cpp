/*
 * Defines both charset steps as no-ops; the context and page file stay untouched.
 */
#include "crawler/charset.h"

namespace qb::crawler {
void buildJisToSjis() {}
void loadPageText(Ctx&, const QString&) {}
} // namespace qb::crawler
