#pragma once

#include "views/views.h"

namespace qb::views {

// A click on status panel `panel` (1-based). Panels 3 to 5 are the switches
// of the mode and of the tree's and the list's check boxes; a click on any
// other panel, or on panel 4 or 5 while they are empty in automatic mode,
// changes nothing.
void statusPanelClick(Ctx& ctx, int panel);

} // namespace qb::views
