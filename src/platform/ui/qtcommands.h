#pragma once

#include "platform/commands.h"

#include <QPointer>

#include <map>

class QAction;

namespace qb {

// Pairs each command's menu item with its toolbar button (when it has one):
// enabling always treats both, and the menu item tells the state.
class QtCommands : public Commands {
public:
    void add(Command c, QAction* menuItem, QAction* button = nullptr);

    void setEnabled(Command c, bool on) override;
    bool isEnabled(Command c) const override;

    QAction* menuItem(Command c) const;
    QAction* button(Command c) const;

private:
    struct Pair {
        QPointer<QAction> menuItem;
        QPointer<QAction> button;
    };
    std::map<Command, Pair> pairs_;
};

} // namespace qb
