#pragma once

#include "platform/commands.h"
#include "platform/filelist.h"
#include "platform/prompt.h"
#include "platform/shell.h"
#include "platform/statusbar.h"
#include "platform/treeview.h"

namespace qb {

// The main window's ports: the two views and the frame around them.
struct WindowPorts {
    TreeView& tree;
    FileList& list;
    StatusBar& status;
    Commands& commands;
    Prompt& prompt;
    Shell& shell;
};

} // namespace qb
