#include "collector/localname.h"

namespace qb::collector {
QString localPathOf(const AppState&, const QString&) { return {}; }
QString makeLocalPath(AppState&, const QString&) { return {}; }
} // namespace qb::collector
