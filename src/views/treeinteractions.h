#pragma once

#include "views/views.h"

namespace qb::views {

// A left click on tree node `node` (1-based): select its page and, in manual
// mode without tree check boxes, list the page's files or fetch the page.
void treeNodeClick(Ctx& ctx, int node);
// The user toggled node's check box: tick or untick its page.
void treeNodeCheck(Ctx& ctx, int node);
// Whether a press with this button (a code of platform/mouse.h) on the tree or
// the list opens the pop-up menu. The press changes no selection.
bool opensPopup(int button);

// The link shown by tree node `node`, or -1 when the node shows none.
int linkOfNode(const Shared& s, int node);

} // namespace qb::views
