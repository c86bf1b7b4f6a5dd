#include "app/headless.h"

#include "app/crawlreport.h"
#include "app/crawlsetup.h"
#include "app/house.h"
#include "app/netsetup.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "base/settings.h"
#include "base/switches.h"
#include "base/vocab.h"
#include "collector/attemptend.h"
#include "collector/dispatch.h"
#include "collector/progress.h"
#include "crawler/crawlcontrol.h"
#include "crawler/nextstep.h"
#include "platform/console/consoleframe.h"
#include "platform/console/consoleout.h"
#include "platform/console/consoleviews.h"
#include "platform/netstack.h"
#include "platform/qtclock.h"
#include "platform/qtfilefetcher.h"
#include "platform/qtpagefetcher.h"
#include "platform/qttextfetcher.h"
#include "platform/qttimer.h"
#include "platform/quitsignals.h"
#include "platform/tlstrust.h"
#include "tools/linkfile.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

#include <array>
#include <cstdio>

namespace qb::headless {

namespace {

constexpr int kSomeFailed = 1;
constexpr int kSignalStatusBase = 128;

// The program's ports, with the console in place of the window.
struct ConsolePorts {
    explicit ConsolePorts(ConsoleOut& out)
        : shell(&out)
    {
    }

    QtTimer urlTimer, fileTimer, watchdog, stallTimer, drainTimer;
    QtClock clock;
    QtPageFetcher fetcher;
    QtTextFetcher robotsFetcher;
    QtFileFetcher files;
    MemoryStore store;
    ConsolePrompt prompt;
    ConsoleShell shell;
    ConsoleTree tree;
    ConsoleList list;
    ConsoleStatus status;
    ConsoleCommands commands;

    Ports ports()
    {
        return Ports { urlTimer, fileTimer, watchdog, stallTimer, clock, fetcher, robotsFetcher, files, store,
            prompt, shell, tree, list, status, commands, drainTimer };
    }
};

// Every box the window would show is a line of the report. (Its pages and
// files reach it through the wiring.)
void reportBoxes(ConsolePrompt& prompt, CrawlReport& report)
{
    prompt.onMessage
        = [&report](MsgIcon, const QString& title, const QString& text) { report.box(title, text); };
}

// The window's load step, over the settings file found but not created.
void load(House& h)
{
    Shared& s = h.s;
    splashLoad(s);
    s.str.appFolder = QCoreApplication::applicationDirPath();
    const std::optional<QString> path = settings::find(
        s.str.appFolder, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    s.str.settingsPath = path.value_or(QString());
    const QStringList lines
        = path ? settings::readLines(*path).value_or(QStringList()) : settings::defaultLines();
    loadMainStateFrom(h, lines);
    // The automatic mode, as if its switch had been clicked.
    setSwitches(s, h.ports.status, Switches { true, false, false });
}

// Nothing of the crawl is in flight: no page read, scan or step to come, no
// transfer or retry.
bool runOver(const House& h)
{
    return h.mail.empty() && !crawler::cursorBusy(h.crawler) && !collector::storingRunning(h.collector);
}

// Runs the event loop until the crawl has nothing left in flight.
void runToEnd(QCoreApplication& app, House& h)
{
    QObject guard;
    QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &guard, [&app, &h] {
            if (runOver(h))
                app.exit();
        });
    app.exec();
}

// Written as Save would write it, to the path the command line named; the
// settings file does not learn its folder.
bool saveLinkFile(House& h, ConsolePrompt& prompt, CrawlReport& report, const QString& path)
{
    h.s.str.linkFilePath = path;
    QString why;
    prompt.onMessage = [&why](MsgIcon, const QString&, const QString& text) { why = text; };
    const bool saved = tools::saveLinkFile(h.tools);
    if (saved)
        report.linkFileSaved(path);
    else
        report.linkFileFailed(path, why.remove(QDir::toNativeSeparators(path)));
    return saved;
}

// A start page that was never had means the crawl did not start. Files that
// robots.txt forbids were left out as asked, not failed.
int statusAtEnd(const CrawlReport& report, int signalled)
{
    if (signalled != 0)
        return kSignalStatusBase + signalled;
    if (report.pagesHad() == 0)
        return cli::kUsageStatus;
    return report.filesFailed() != 0 ? kSomeFailed : 0;
}

int refuse(const QString& why)
{
    const QByteArray line = (QStringLiteral("quillbarrow: ") + why + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    return cli::kUsageStatus;
}

// The proxy, the cookies and the sign-in of the crawl on the one stack. A
// cookie file the command line named must be read; bad lines are told and
// left out. nullopt when the crawl may start, else why not.
std::optional<QString> setUpNetwork(
    NetStack& net, const Shared& s, const cli::CrawlOptions& c, CrawlReport& report)
{
    net::useProxy(net, s.str.proxy);
    net.signIn().clear();
    if (c.user)
        net.signIn().give(QUrl(c.url).host(), { *c.user, c.password });
    const net::CookieLoad cookies = net::loadCookies(net, s.str.cookieFile);
    if (!cookies.readable && c.cookies)
        return cookies.complaint;
    if (cookies.complaint)
        report.box(QStringLiteral(u"Cookie ファイル"), *cookies.complaint);
    if (c.saveCookies)
        return net::checkCookieTarget(QDir::current().absoluteFilePath(*c.saveCookies));
    return std::nullopt;
}

} // namespace

int runCrawl(QCoreApplication& app, const cli::CrawlOptions& c)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillbarrow"));
    ConsoleOut out(stderr, !c.quiet && isTerminal(stderr));
    CrawlReport report(out, c.quiet);
    ConsolePorts ports(out);
    House h(ports.ports());
    connectPorts(h, {}, &report);
    reportBoxes(ports.prompt, report);

    load(h);
    applyCrawlOptions(h.s, c);
    shareUserAgent(h);
    trustEnvironmentCertificates();
    if (const std::optional<QString> why = prepareStoreFolder(h.s))
        return refuse(*why);
    const QString linkFile = c.saveFile ? QDir::current().absoluteFilePath(*c.saveFile) : QString();
    if (!linkFile.isEmpty())
        if (const std::optional<QString> why = checkLinkFileTarget(linkFile))
            return refuse(*why);
    NetStack& net = NetStack::shared();
    if (const std::optional<QString> why = setUpNetwork(net, h.s, c, report))
        return refuse(*why);

    int signalled = 0;
    const QuitSignals quitSignals([&](int signo) {
        if (signalled != 0)
            return;
        signalled = signo;
        report.stopping();
        stopRun(h);
    });

    crawler::enterPressed(h.crawler, c.url);
    h.mail.drain();
    runToEnd(app, h);
    // Kept-alive connections close; nothing is left half written.
    collector::abandonAllTransfers(h.collector);

    // The window's last word, before a save puts its own in panel 1.
    const QString finalText = ports.status.text(panel::Message);
    int status = statusAtEnd(report, signalled);
    if (status <= kSomeFailed && !linkFile.isEmpty() && !saveLinkFile(h, ports.prompt, report, linkFile))
        status = kSomeFailed;
    // What the sites set during the crawl, with what the cookie file brought.
    if (status <= kSomeFailed && c.saveCookies) {
        const QString path = QDir::current().absoluteFilePath(*c.saveCookies);
        if (const std::optional<QString> why = net::saveCookies(net, path)) {
            report.linkFileFailed(path, QString(*why).remove(QDir::toNativeSeparators(path)));
            status = kSomeFailed;
        } else {
            report.linkFileSaved(path);
        }
    }
    report.finish(finalText, collector::tally(h.collector).duplicates);
    return status;
}

} // namespace qb::headless
