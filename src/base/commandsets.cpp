#include "base/commandsets.h"

namespace qb {

void enableStartCommands(Ctx& ctx)
{
    Commands& c = ctx.p.commands;
    c.setEnabled(Command::ViewNew, true);
    c.setEnabled(Command::FileOpen, true);
    c.setEnabled(Command::ViewAdd, true);
}

} // namespace qb
