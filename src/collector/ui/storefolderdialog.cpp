#include "collector/ui/storefolderdialog.h"

namespace qb::collector {
void showStoreFolderDialog(Ctx&, QWidget*) {}
} // namespace qb::collector
