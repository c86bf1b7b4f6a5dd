#pragma once

#include "base/vocab.h"
#include "crawler/crawler.h"

namespace qb::crawler {

inline const QString& kCaption = msg::Caption;

// Starts a crawl from the text typed into the URL box (line breaks dropped).
void startCrawl(Ctx& ctx, const QString& typedUrl);
void stopCrawl(Ctx& ctx);
// Enter anywhere in the main window starts a crawl, except while the start page is pending.
void enterPressed(Ctx& ctx, const QString& typedUrl);

} // namespace qb::crawler
