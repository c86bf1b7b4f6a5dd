#include "views/listinteractions.h"

namespace qb::views {
void listHeaderClick(Ctx&, int) {}
void listItemCheck(Ctx&, int) {}
void listItemClick(Ctx&, int) {}
void copySelectedUrl(Ctx&) {}
} // namespace qb::views
