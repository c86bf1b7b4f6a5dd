/*
 * Enables three commands in one call and names no others.
 */
#include "base/commandsets.h"

namespace qb {

void enableStartCommands(Commands& c)
{
    c.setEnabled(Command::ViewNew, true);
    c.setEnabled(Command::FileOpen, true);
    c.setEnabled(Command::ViewAdd, true);
}

} // namespace qb
