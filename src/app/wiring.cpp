#include "app/wiring.h"

#include "app/crawlreport.h"
#include "collector/attemptend.h"
#include "collector/dispatch.h"
#include "collector/downloadqueue.h"
#include "collector/filegate.h"
#include "collector/localname.h"
#include "collector/progress.h"
#include "collector/storefolder.h"
#include "crawler/crawlcontrol.h"
#include "crawler/crawlpoint.h"
#include "crawler/handover.h"
#include "crawler/nextstep.h"
#include "crawler/readpage.h"
#include "crawler/readwatch.h"
#include "crawler/robotsgate.h"
#include "views/filerows.h"
#include "views/listinteractions.h"
#include "views/statusswitches.h"
#include "views/storedfiles.h"
#include "views/treeinteractions.h"

#include <memory>
#include <utility>

namespace qb {

namespace {

// A port's event runs to its end, and then everything it posted, before the
// loop takes the next event.
template <class F> auto drained(House& h, F handler)
{
    return [&h, handler](auto&&... args) {
        handler(std::forward<decltype(args)>(args)...);
        h.mail.drain();
    };
}

// The same, for an event that may move a storing batch on: then the bar
// shows where it stands.
template <class F> auto drainedShown(House& h, F handler)
{
    return [&h, handler](auto&&... args) {
        handler(std::forward<decltype(args)>(args)...);
        h.mail.drain();
        collector::showStoringProgress(h.collector);
    };
}

// Each page's and file's end goes to the list's rows and, for a crawl
// without a window, to its report: the one place that hears it. Every one
// is posted, as news: it is shown after the step that told it is over.
void connectEnds(House& h, headless::CrawlReport* report)
{
    Mailbox& m = h.mail;
    h.collectorHooks.fileWaiting
        = [&h, &m](const FileJob& job) { m.news([&h, job] { views::fileWaiting(h.views, job); }); };
    h.collectorHooks.fileStarted = [&h, &m, report](const FileJob& job) {
        m.news([&h, report, job] {
            views::fileStarted(h.views, job);
            if (report)
                report->fileStarted(job);
        });
    };
    h.collectorHooks.fileEnded = [&h, &m, report](const FileResult& r) {
        m.news([&h, report, r] {
            views::fileEnded(h.views, r);
            if (report)
                report->fileEnded(r);
        });
    };
    if (report)
        h.crawlerHooks.pageEnded = [&m, report](const crawler::PageEnd& end) {
            m.news([report, end] { report->pageEnded(end); });
        };
}

// What the crawl asks of storing.
void tellStoring(House& h, crawler::ToStoring order)
{
    collector::Ctx& c = h.collector;
    switch (order) {
    case crawler::ToStoring::NewCrawl:
        collector::resetTally(c);
        return;
    case crawler::ToStoring::Abandon:
        collector::abandonAllTransfers(c);
        return;
    case crawler::ToStoring::Stop:
        collector::stopAllTransfers(c);
        return;
    case crawler::ToStoring::NoFolder:
        collector::warnNoStoreFolder(c);
        return;
    case crawler::ToStoring::RobotsKnown:
        collector::robotsKnown(c);
        return;
    }
}

// A walk's files go to storing; then the walk counts them and takes its next
// step at once, in the same drain.
void storeFound(House& h, crawler::FilesFound& found)
{
    if (found.fresh)
        collector::queueBatch(h.collector, std::move(found.files), found.total);
    else
        collector::addToBatch(h.collector, std::move(found.files), found.total);
    if (crawler::filesHanded(h.crawler))
        crawler::stepIfDue(h.crawler);
}

// One subsystem's news for another, posted: each runs once the step that
// told it is over, in the order told.
void connectHandOvers(House& h)
{
    Mailbox& m = h.mail;
    h.collectorHooks.batchEnded = [&h, &m] { m.step([&h] { crawler::batchEnded(h.crawler); }); };
    h.collectorHooks.filesTaken
        = [&h, &m](int waiting) { m.step([&h, waiting] { crawler::filesTaken(h.crawler, waiting); }); };
    h.crawlerHooks.filesFound = [&h, &m](crawler::FilesFound found) {
        m.step(
            [&h, found = std::make_shared<crawler::FilesFound>(std::move(found))] { storeFound(h, *found); });
    };
    h.crawlerHooks.storing = [&h, &m](crawler::ToStoring order) {
        m.post(order == crawler::ToStoring::NoFolder ? Mailbox::Kind::News : Mailbox::Kind::Step,
            [&h, order] { tellStoring(h, order); });
    };
    h.viewHooks.pageClicked = [&h, &m](const PageJob& job, bool waits) {
        m.step([&h, job, waits] { crawler::pageClicked(h.crawler, job, waits); });
    };
    h.viewHooks.fetchClickedPage = [&h, &m] { m.step([&h] { crawler::fetchClickedPage(h.crawler); }); };
    // An opened link file is no step of a run: a Stop does not drop it.
    h.toolHooks.crawlOpened = [&h, &m](const tools::CrawlPoint& at) {
        m.news([&h, at] { crawler::crawlOpened(h.crawler, at); });
    };
}

// The lower layers' questions, answered by the layers above them.
void connectHooks(House& h)
{
    h.viewHooks.cursorBusy = [&h] { return crawler::cursorBusy(h.crawler); };
    h.viewHooks.shownPage = [&h] { return crawler::cursorLink(h.crawler); };
    h.toolHooks.crawlPoint = [&h] { return crawler::crawlPoint(h.crawler); };
    // Where the run put the file (a redirect's target, a numbered name), else its URL's name.
    h.viewHooks.pathOf
        = [&h](const Shared&, const QString& url) { return collector::storedPathOf(h.collector, url); };
    h.viewHooks.transferOf = [&h](const QString& url) { return collector::transferOf(h.collector, url); };
    h.viewHooks.failReasonOf = [&h](const QString& url) { return collector::failReasonOf(h.collector, url); };
    h.viewHooks.keptBytesOf = [&h](const QString& url) { return collector::keptBytesOf(h.s, url); };
    h.ports.shell.onOpenFailed = drained(h, [&h](const QString& path) { views::openFailed(h.views, path); });
}

void connectTimersAndNetwork(House& h)
{
    Ports& p = h.ports;
    p.urlTimer.onTick = drainedShown(h, [&h] { crawler::crawlTick(h.crawler); });
    p.fileTimer.onTick = drainedShown(h, [&h] { collector::dispatchTick(h.collector); });
    p.watchdog.onTick = drained(h, [&h] { crawler::watchdogTick(h.crawler); });
    p.stallTimer.onTick = drainedShown(h, [&h] { collector::stallTick(h.collector); });
    p.fetcher.onProgress
        = drained(h, [&h](const FetchReport& r) { crawler::pageFetchProgress(h.crawler, r); });
    // A page's end may start a storing batch at once.
    p.fetcher.onComplete
        = drainedShown(h, [&h](const FetchReport& r) { crawler::pageFetchComplete(h.crawler, r); });
    // robots.txt: the gate asks for each host's file; the crawler reads the answer into it.
    p.robotsFetcher.onDone
        = drainedShown(h, [&h](const TextReply& r) { crawler::robotsFetched(h.crawler, r); });
    p.files.onHead = drainedShown(
        h, [&h](quint64 id, const FileHead& head) { collector::fileHead(h.collector, id, head); });
    p.files.onData = drainedShown(h, [&h](quint64 id) { collector::fileData(h.collector, id); });
    p.files.onEnd
        = drainedShown(h, [&h](quint64 id, FileEnd end) { collector::fileEnd(h.collector, id, end); });
}

void connectViews(House& h, const WindowHooks& hooks)
{
    Ports& p = h.ports;
    p.list.onHeaderClick = drained(h, [&h](int column) { views::listHeaderClick(h.views, column); });
    p.list.onItemCheck = drained(h, [&h](RowId row) { views::listItemCheck(h.views, row); });
    p.list.onItemClick = drained(h, [&h](RowId row) { views::listItemClick(h.views, row); });
    p.tree.onNodeClick = drained(h, [&h](int node) { views::treeNodeClick(h.views, node); });
    p.tree.onNodeCheck = drained(h, [&h](int node) { views::treeNodeCheck(h.views, node); });
    p.status.onPanelClick = drained(h, [&h](int panel) { views::statusPanelClick(h.views, panel); });
    p.list.onItemOpen = drained(h, [&h](RowId row) { views::openListRow(h.views, row); });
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

void stopRun(House& h)
{
    h.mail.postStop([&h] { crawler::stopCrawl(h.crawler); });
    h.mail.drain();
}

void connectPorts(House& h, const WindowHooks& hooks, headless::CrawlReport* report)
{
    connectEnds(h, report);
    connectHandOvers(h);
    connectHooks(h);
    connectTimersAndNetwork(h);
    connectViews(h, hooks);
}

} // namespace qb
