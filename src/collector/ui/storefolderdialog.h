#pragma once

#include "collector/collector.h"

class QWidget;

namespace qb::collector {

// Shows the storage-folder chooser, non-modal; a second call while it is open
// only raises it.
void showStoreFolderDialog(Ctx& ctx, QWidget* parent);

} // namespace qb::collector
