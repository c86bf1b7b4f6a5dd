/*
 * Finds a button's command by scanning the toolbar table for its key.
 */
#include "app/toolbar.h"

namespace qb::toolbar {

std::optional<Command> commandForButton(QStringView key)
{
    for (const Button& b : kButtons)
        if (b.key == key)
            return b.command;
    return std::nullopt;
}

} // namespace qb::toolbar
