#pragma once

#include "app/ctx.h"

namespace qb::crawler {

// Fills the JIS X 0208 -> Shift_JIS table; called once at start-up.
void buildJisToSjis();
// Decodes the downloaded page file into pageText and deletes the file.
void loadPageText(Ctx& ctx, const QString& path);

} // namespace qb::crawler
