/*
 * Looks up a command's two actions in a map and applies or reads the enabled state through them.
 * The actions are held by QPointer, so one that has been deleted reads as null and is skipped.
 */
#include "platform/ui/qtcommands.h"

#include <QAction>

namespace qb {

void QtCommands::add(Command c, QAction* menuItem, QAction* button)
{
    // Adding a command again replaces its earlier pair.
    pairs_[c] = { menuItem, button };
}

void QtCommands::setEnabled(Command c, bool on)
{
    const auto it = pairs_.find(c);
    if (it == pairs_.end())
        return;
    if (it->second.menuItem)
        it->second.menuItem->setEnabled(on);
    if (it->second.button)
        it->second.button->setEnabled(on);
}

bool QtCommands::isEnabled(Command c) const
{
    const auto it = pairs_.find(c);
    if (it == pairs_.end())
        return false;
    if (it->second.menuItem)
        return it->second.menuItem->isEnabled();
    // Without a menu item the button tells the state; with neither, the command counts as
    // disabled.
    return it->second.button && it->second.button->isEnabled();
}

QAction* QtCommands::menuItem(Command c) const
{
    const auto it = pairs_.find(c);
    return it == pairs_.end() ? nullptr : it->second.menuItem.data();
}

QAction* QtCommands::button(Command c) const
{
    const auto it = pairs_.find(c);
    return it == pairs_.end() ? nullptr : it->second.button.data();
}

} // namespace qb
