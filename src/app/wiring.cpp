#include "app/wiring.h"

#include "base/progress.h"
#include "collector/localname.h"

#include "collector/downloadqueue.h"
#include "collector/transfer.h"
#include "crawler/pagefetch.h"
#include "crawler/scheduler.h"
#include "crawler/watchdog.h"
#include "views/listinteractions.h"
#include "views/statusswitches.h"
#include "views/storedfiles.h"
#include "views/treeinteractions.h"

namespace qb {

void connectPorts(Ctx& ctx, const WindowHooks& hooks)
{
    Ports& p = ctx.p;
    // After every event that may move a storing batch on, the bar shows where it stands.
    p.urlTimer.onTick = [&ctx] {
        crawler::crawlTick(ctx);
        showStoringProgress(ctx);
    };
    p.fileTimer.onTick = [&ctx] {
        collector::dispatchTick(ctx);
        showStoringProgress(ctx);
    };
    p.watchdog.onTick = [&ctx] {
        crawler::watchdogTick(ctx);
        showStoringProgress(ctx);
    };
    p.fetcher.onProgress = [&ctx](const FetchReport& r) {
        crawler::pageFetchProgress(ctx, r);
        showFetchProgress(ctx, r.received, r.expected);
    };
    // A page's end may start a storing batch at once.
    p.fetcher.onComplete = [&ctx](const FetchReport& r) {
        crawler::pageFetchComplete(ctx, r);
        showStoringProgress(ctx);
    };
    for (int k = 0; k < kSocketCount; ++k) {
        Socket* s = p.sockets[static_cast<std::size_t>(k)];
        s->onConnected = [&ctx, k] { collector::socketConnected(ctx, k); };
        s->onData = [&ctx, k](qint64) {
            collector::socketData(ctx, k);
            showStoringProgress(ctx);
        };
        s->onRemoteClose = [&ctx, k] {
            collector::socketClosed(ctx, k);
            showStoringProgress(ctx);
        };
        s->onError = [&ctx, k](int code) {
            collector::socketError(ctx, k, code);
            showStoringProgress(ctx);
        };
    }
    p.list.onHeaderClick = [&ctx](int column) { views::listHeaderClick(ctx, column); };
    p.list.onItemCheck = [&ctx](RowId row) { views::listItemCheck(ctx, row); };
    p.list.onItemClick = [&ctx](RowId row) { views::listItemClick(ctx, row); };
    p.tree.onNodeClick = [&ctx](int node) { views::treeNodeClick(ctx, node); };
    p.tree.onNodeCheck = [&ctx](int node) { views::treeNodeCheck(ctx, node); };
    p.status.onPanelClick = [&ctx](int panel) { views::statusPanelClick(ctx, panel); };
    p.list.onItemOpen = [&ctx](RowId row) { views::openListRow(ctx, row, collector::localPathOf); };
    p.list.tipOf = [&ctx](RowId row) { return views::rowTip(ctx, row, collector::localPathOf); };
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

} // namespace qb
