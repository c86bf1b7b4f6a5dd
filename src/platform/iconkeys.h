#pragma once

#include "platform/filelist.h"
#include "platform/treeview.h"

#include <QString>

// The image keys of the tree's and the list's icons, apart from the images,
// so that what a view shows can be named without the widgets.
namespace qb::icons {

// The image keys of a row's and a node's icons ("ListY" ... "CloseP").
QString keyOf(RowIcon icon);
QString keyOf(NodeIcon icon);
// The icon of a key; fallback for a key that is none of them.
RowIcon rowIconOf(const QString& key, RowIcon fallback);
NodeIcon nodeIconOf(const QString& key, NodeIcon fallback);

} // namespace qb::icons
