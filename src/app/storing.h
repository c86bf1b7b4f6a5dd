#pragma once

#include "app/house.h"

namespace qb {

// 格納開始(&K): with the tree's check boxes shown, a walk through the ticked
// pages; in an automatic crawl, the rows its batches have not had yet; else
// the listed files (the ticked ones when the list shows check boxes).
void beginStoring(House& h);

} // namespace qb
