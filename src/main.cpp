#include "app/cmdline.h"
#include "app/cmdreply.h"
#include "app/headless.h"
#include "app/ui/program.h"

#include <QApplication>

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
    QApplication app(argc, argv);
    return qb::runWindow(app, cl);
}
