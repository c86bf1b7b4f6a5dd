#pragma once

#include "base/state.h"
#include "platform/statusbar.h"

namespace qb {

// Writes the switches into the state and their texts into status panels 3 to 5;
// the panels only show the value, nobody reads them back.
void setSwitches(Shared& s, StatusBar& status, const Switches& sw);

} // namespace qb
