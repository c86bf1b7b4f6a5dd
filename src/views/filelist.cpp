#include "views/filelist.h"

namespace qb::views {
bool isListFile(QStringView, QStringView) { return false; }
void typeBoxClicked(Ctx&, const QString&) {}
void rebuildFileList(Ctx&, int) {}
} // namespace qb::views
