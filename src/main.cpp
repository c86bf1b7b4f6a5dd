#include "app/cmdline.h"
#include "app/cmdreply.h"
#include "app/displayguard.h"
#include "app/headless.h"
#include "app/ui/program.h"

#include <QApplication>

#include <optional>

int main(int argc, char** argv)
{
    // Before the toolkit: --help, --version and a bad option need no display.
    const qb::cli::CommandLine cl = qb::cli::parse(qb::cli::argumentsOf(argc, argv));
    if (const std::optional<qb::cli::Reply> reply = qb::cli::replyWithoutWindow(cl))
        return qb::cli::print(*reply);
    if (cl.action == qb::cli::Action::Crawl) {
        // No window, so no display: the core application alone.
        QCoreApplication app(argc, argv);
        return qb::headless::runCrawl(app, cl.crawl);
    }
    // The window needs a display: without one, say how to go without.
    if (qb::cli::displayMissing(qb::cli::argumentsOf(argc, argv)))
        return qb::cli::print(qb::cli::noDisplayReply());
    std::optional<qb::cli::DisplayGuard> guard(std::in_place);
    QApplication app(argc, argv);
    guard.reset();
    return qb::runWindow(app, cl);
}
