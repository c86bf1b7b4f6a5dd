#pragma once

#include "app/ctx.h"

#include <QStringList>

namespace qb {

struct Placement {
    double left = 1000, top = 1000, width = 10500, height = 6945; // twips
};

Placement readPlacement(const UserStore& store);
// Nothing is written for a minimised window; "ViewMode" is always written.
void writePlacement(UserStore& store, const Placement& p, bool minimised);

// The core of the main window's load step: commands, timers, settings, the
// folder panel, the state word. Returns the URL history for the URL box.
QStringList loadMainState(Ctx& ctx);

// The close command: cancel the page reads; the caller then closes the window.
void cancelReadsForClose(Ctx& ctx);

} // namespace qb
