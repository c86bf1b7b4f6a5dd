#pragma once

#include "base/ctx.h"

namespace qb::crawler {

enum class ScanEnd { Done, Stopped, Failed };

// Adds the links of pageText to the table as children of curLink. A failure
// shows the resource warning; a stop request ends the scan without one.
ScanEnd scanPage(Ctx& ctx);

} // namespace qb::crawler
