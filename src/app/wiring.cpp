#include "app/wiring.h"

#include "collector/downloadqueue.h"
#include "collector/transfer.h"
#include "crawler/pagefetch.h"
#include "crawler/scheduler.h"
#include "crawler/watchdog.h"
#include "views/listinteractions.h"
#include "views/statusswitches.h"
#include "views/treeinteractions.h"

namespace qb {

void connectPorts(Ctx& ctx, const WindowHooks& hooks)
{
    Ports& p = ctx.p;
    p.urlTimer.onTick = [&ctx] { crawler::crawlTick(ctx); };
    p.fileTimer.onTick = [&ctx] { collector::dispatchTick(ctx); };
    p.watchdog.onTick = [&ctx] { crawler::watchdogTick(ctx); };
    p.fetcher.onProgress = [&ctx](const FetchReport& r) { crawler::pageFetchProgress(ctx, r); };
    p.fetcher.onComplete = [&ctx](const FetchReport& r) { crawler::pageFetchComplete(ctx, r); };
    for (int k = 0; k < kSocketCount; ++k) {
        Socket* s = p.sockets[static_cast<std::size_t>(k)];
        s->onConnected = [&ctx, k] { collector::socketConnected(ctx, k); };
        s->onData = [&ctx, k](qint64) { collector::socketData(ctx, k); };
        s->onRemoteClose = [&ctx, k] { collector::socketClosed(ctx, k); };
        s->onError = [&ctx, k](int code) { collector::socketError(ctx, k, code); };
    }
    p.list.onHeaderClick = [&ctx](int column) { views::listHeaderClick(ctx, column); };
    p.list.onItemCheck = [&ctx](int row) { views::listItemCheck(ctx, row); };
    p.list.onItemClick = [&ctx](int row) { views::listItemClick(ctx, row); };
    p.tree.onNodeClick = [&ctx](int node) { views::treeNodeClick(ctx, node); };
    p.tree.onNodeCheck = [&ctx](int node) { views::treeNodeCheck(ctx, node); };
    p.status.onPanelClick = [&ctx](int panel) { views::statusPanelClick(ctx, panel); };
    // The right button opens the pop-up menu, after whatever else a press does.
    auto popupOnRight = [showPopup = hooks.showPopup](int button) {
        if (views::opensPopup(button) && showPopup)
            showPopup();
    };
    p.tree.onMouseDown = popupOnRight;
    p.list.onMouseDown = popupOnRight;
}

} // namespace qb
