#pragma once

#include "platform/commands.h"

namespace qb {

// The commands that start work from nothing: a new crawl, open, add to history.
void enableStartCommands(Commands& commands);

} // namespace qb
