#pragma once

#include "app/base/ctx.h"

#include <optional>

namespace qb::crawler {

inline const QString kCaption = QStringLiteral(u"クイルバロウ");

// Starts a crawl from the text typed into the URL box (line breaks dropped).
void startCrawl(Ctx& ctx, const QString& typedUrl);
void stopCrawl(Ctx& ctx);
// Enter anywhere in the main window starts a crawl, except while the start page is pending.
void enterPressed(Ctx& ctx, const QString& typedUrl);
// The toolbar's dispatch: button key -> command, exact; any other key is nothing.
std::optional<Command> commandForButton(QStringView key);

} // namespace qb::crawler
