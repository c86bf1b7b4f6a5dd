#pragma once

#include "base/state.h"
#include "base/windowports.h"

// What the tools' operations are handed: the shared state and the window's
// ports. The tools keep no state of their own.
namespace qb::tools {

struct Ctx {
    Shared& s;
    WindowPorts& p;
};

} // namespace qb::tools
