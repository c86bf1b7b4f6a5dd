#pragma once

#include "app/ctx.h"

namespace qb::collector {

// Writes "savFile=" and "savTree=" into the settings file; false on failure.
bool saveFolderSettings(Ctx& ctx);

} // namespace qb::collector
