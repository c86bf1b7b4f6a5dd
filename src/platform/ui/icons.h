#pragma once

#include "platform/iconkeys.h"

#include <QIcon>
#include <QString>

// The program's images: the shared tree and list set ("ListG" ... "CloseP")
// and the toolbar set ("imgOpen" ... "imgHelp"), drawn from SVG at every size
// asked for, so they stay sharp on scaled screens.
namespace qb::icons {

// A key with no image gives a null icon.
QIcon image(const QString& key);

} // namespace qb::icons
