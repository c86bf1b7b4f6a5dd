#include "crawler/crawlcontrol.h"

namespace qb::crawler {
void startCrawl(Ctx&, const QString&) {}
void stopCrawl(Ctx&) {}
void enableStartCommands(Ctx&) {}
void enterPressed(Ctx&, const QString&) {}
std::optional<Command> commandForButton(QStringView) { return std::nullopt; }
} // namespace qb::crawler
