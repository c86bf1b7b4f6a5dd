#pragma once

#include "tools/tools.h"

#include <functional>

class QWidget;

namespace qb::tools {

// Shows "連番指定" (frmRenban), non-modal; a second call while it is open only
// raises it. applied runs after an OK that filled the list, before it closes.
void showRenbanDialog(Ctx& ctx, QWidget* parent, std::function<void()> applied = {});

} // namespace qb::tools
