#pragma once

#include "crawler/crawler.h"

namespace qb::crawler {

// Shows the children of the link in hand: page nodes (manual mode) and file rows.
void showPageChildren(Ctx& ctx);

} // namespace qb::crawler
