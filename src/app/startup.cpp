#include "app/startup.h"

namespace qb {
Placement readPlacement(const UserStore&) { return {}; }
void writePlacement(UserStore&, const Placement&, bool) {}
QStringList loadMainState(Ctx&) { return {}; }
void cancelReadsForClose(Ctx&) {}
} // namespace qb
