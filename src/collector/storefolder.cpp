#include "collector/storefolder.h"

namespace qb::collector {
bool saveFolderSettings(Ctx&) { return false; }
} // namespace qb::collector
