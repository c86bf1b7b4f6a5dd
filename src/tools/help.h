#pragma once

#include "tools/tools.h"

#include <QString>

namespace qb::tools {

inline const QString kVersionTitle = QStringLiteral(u"バージョン情報");

// The text of the version box: the name line, an empty line and the notice,
// lines joined with CR LF.
QString versionText();

// mnuHelpVersion: the version box. Its buttons all mean the same: close it.
void showVersion(Ctx& ctx);

} // namespace qb::tools
