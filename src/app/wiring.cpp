#include "app/wiring.h"

#include "collector/downloadqueue.h"
#include "collector/transfer.h"
#include "crawler/pagefetch.h"
#include "crawler/scheduler.h"
#include "crawler/watchdog.h"
#include "platform/mouse.h"
#include "views/listinteractions.h"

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
    // The right button opens the pop-up menu, after whatever else a press does.
    auto popupOnRight = [showPopup = hooks.showPopup](int button) {
        if (button == mouse::Right && showPopup)
            showPopup();
    };
    p.tree.onMouseDown = popupOnRight;
    p.list.onMouseDown = popupOnRight;
}

} // namespace qb
