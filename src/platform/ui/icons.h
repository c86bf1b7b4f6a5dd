#pragma once

#include "platform/filelist.h"
#include "platform/treeview.h"

#include <QIcon>
#include <QString>

// The program's images: the shared tree and list set ("ListG" ... "CloseP")
// and the toolbar set ("imgOpen" ... "imgHelp"), drawn from SVG at every size
// asked for, so they stay sharp on scaled screens.
namespace qb::icons {

// A key with no image gives a null icon.
QIcon image(const QString& key);

// The image keys of a row's and a node's icons ("ListY" ... "CloseP").
QString keyOf(RowIcon icon);
QString keyOf(NodeIcon icon);
// The icon of a key; fallback for a key that is none of them.
RowIcon rowIconOf(const QString& key, RowIcon fallback);
NodeIcon nodeIconOf(const QString& key, NodeIcon fallback);

} // namespace qb::icons
