#include "app/wiring.h"

#include "app/crawlreport.h"
#include "collector/dispatch.h"
#include "collector/localname.h"
#include "collector/progress.h"
#include "crawler/crawlpoint.h"
#include "crawler/pagefetch.h"
#include "crawler/robotsgate.h"
#include "crawler/scheduler.h"
#include "crawler/walkstore.h"
#include "crawler/watchdog.h"
#include "views/filerows.h"
#include "views/listinteractions.h"
#include "views/statusswitches.h"
#include "views/storedfiles.h"
#include "views/treeinteractions.h"

namespace qb {

namespace {

// Each page's and file's end goes to the list's rows and, for a crawl
// without a window, to its report: the one place that hears it.
void connectEnds(House& h, headless::CrawlReport* report)
{
    h.collectorHooks.fileWaiting = [&h](const FileJob& job) { views::fileWaiting(h.views, job); };
    h.collectorHooks.fileStarted = [&h, report](const FileJob& job) {
        views::fileStarted(h.views, job);
        if (report)
            report->fileStarted(job);
    };
    h.collectorHooks.fileEnded = [&h, report](const FileResult& r) {
        views::fileEnded(h.views, r);
        if (report)
            report->fileEnded(r);
    };
    if (report)
        h.crawlerHooks.pageEnded = [report](const crawler::PageEnd& end) { report->pageEnded(end); };
}

// The lower layers' questions and news, answered by the layers above them.
void connectHooks(House& h)
{
    h.collectorHooks.batchEnded = [&h] { crawler::batchEnded(h.crawler); };
    h.collectorHooks.filesTaken = [&h](int waiting) { crawler::filesTaken(h.crawler, waiting); };
    h.viewHooks.pageClicked = [&h](const PageJob& job) { return crawler::pageClicked(h.crawler, job); };
    h.viewHooks.fetchClickedPage = [&h] { crawler::fetchClickedPage(h.crawler); };
    h.viewHooks.shownPage = [&h] { return crawler::cursorLink(h.crawler); };
    h.toolHooks.crawlPoint = [&h] { return crawler::crawlPoint(h.crawler); };
    h.toolHooks.crawlOpened = [&h](const tools::CrawlPoint& at) { crawler::crawlOpened(h.crawler, at); };
    // Where the run put the file (a redirect's target, a numbered name), else its URL's name.
    h.viewHooks.pathOf
        = [&h](const Shared&, const QString& url) { return collector::storedPathOf(h.collector, url); };
    h.viewHooks.transferOf = [&h](const QString& url) { return collector::transferOf(h.collector, url); };
    h.viewHooks.failReasonOf = [&h](const QString& url) { return collector::failReasonOf(h.collector, url); };
    h.viewHooks.keptBytesOf = [&h](const QString& url) { return collector::keptBytesOf(h.s, url); };
    h.ports.shell.onOpenFailed = [&h](const QString& path) { views::openFailed(h.views, path); };
}

void connectTimersAndNetwork(House& h)
{
    Ports& p = h.ports;
    // After every event that may move a storing batch on, the bar shows where it stands.
    p.urlTimer.onTick = [&h] {
        crawler::crawlTick(h.crawler);
        collector::showStoringProgress(h.collector);
    };
    p.fileTimer.onTick = [&h] {
        collector::dispatchTick(h.collector);
        collector::showStoringProgress(h.collector);
    };
    p.watchdog.onTick = [&h] { crawler::watchdogTick(h.crawler); };
    p.stallTimer.onTick = [&h] {
        collector::stallTick(h.collector);
        collector::showStoringProgress(h.collector);
    };
    p.fetcher.onProgress = [&h](const FetchReport& r) { crawler::pageFetchProgress(h.crawler, r); };
    // A page's end may start a storing batch at once.
    p.fetcher.onComplete = [&h](const FetchReport& r) {
        crawler::pageFetchComplete(h.crawler, r);
        collector::showStoringProgress(h.collector);
    };
    // robots.txt: the gate asks for each host's file; the crawler reads the answer into it.
    p.robotsFetcher.onDone = [&h](const TextReply& r) {
        crawler::robotsFetched(h.crawler, r);
        collector::showStoringProgress(h.collector);
    };
    for (int k = 0; k < collector::kSocketCount; ++k) {
        Socket* s = p.sockets[static_cast<std::size_t>(k)];
        s->onConnected = [&h, k] { collector::socketConnected(h.collector, k); };
        s->onData = [&h, k](qint64) {
            collector::socketData(h.collector, k);
            collector::showStoringProgress(h.collector);
        };
        s->onRemoteClose = [&h, k] {
            collector::socketClosed(h.collector, k);
            collector::showStoringProgress(h.collector);
        };
        s->onError = [&h, k](int) {
            collector::socketError(h.collector, k);
            collector::showStoringProgress(h.collector);
        };
    }
}

void connectViews(House& h, const WindowHooks& hooks)
{
    Ports& p = h.ports;
    p.list.onHeaderClick = [&h](int column) { views::listHeaderClick(h.views, column); };
    p.list.onItemCheck = [&h](RowId row) { views::listItemCheck(h.views, row); };
    p.list.onItemClick = [&h](RowId row) { views::listItemClick(h.views, row); };
    p.tree.onNodeClick = [&h](int node) { views::treeNodeClick(h.views, node); };
    p.tree.onNodeCheck = [&h](int node) { views::treeNodeCheck(h.views, node); };
    p.status.onPanelClick = [&h](int panel) { views::statusPanelClick(h.views, panel); };
    p.list.onItemOpen = [&h](RowId row) { views::openListRow(h.views, row); };
    p.list.tipOf = [&h](RowId row) { return views::rowTip(h.views, row); };
    // The right button opens the pop-up menu, after whatever else a press
    // does; the context-menu key opens it at the current node or row.
    const auto popup = hooks.showPopup;
    auto popupOnRight = [popup](PopupView v) {
        return [popup, v](int button) {
            if (views::opensPopup(button) && popup)
                popup(v, PopupAt::Mouse);
        };
    };
    auto popupOnKey = [popup](PopupView v) {
        return [popup, v] {
            if (popup)
                popup(v, PopupAt::Current);
        };
    };
    p.tree.onMouseDown = popupOnRight(PopupView::Tree);
    p.list.onMouseDown = popupOnRight(PopupView::List);
    p.tree.onMenuKey = popupOnKey(PopupView::Tree);
    p.list.onMenuKey = popupOnKey(PopupView::List);
}

} // namespace

void connectPorts(House& h, const WindowHooks& hooks, headless::CrawlReport* report)
{
    connectEnds(h, report);
    connectHooks(h);
    connectTimersAndNetwork(h);
    connectViews(h, hooks);
}

} // namespace qb
