#include "base/progress.h"

#include <algorithm>

namespace qb {

BatchProgress batchProgress(const AppState& s)
{
    const Downloads& d = s.dl;
    const FileQueue& q = d.queue;
    BatchProgress b;
    b.total = std::max(q.listed, 0);
    int inFlight = 0;
    for (int k = 0; k < kSocketCount; ++k)
        if (s.has(flag::socketBusy(k)) || d.sock[static_cast<std::size_t>(k)].retry != 0)
            ++inFlight;
    const bool entriesLeft = q.next < q.files.size();
    b.running = b.total > 0 && (entriesLeft || inFlight > 0);
    // Entries listed before the next file were handed out or passed over
    // (duplicates with them); those still on a socket or waiting for a retry
    // have not ended yet.
    const int passed = entriesLeft ? q.files[q.next].position - 1 : b.total;
    b.done = std::clamp(std::clamp(passed, 0, b.total) - inFlight, 0, b.total);
    return b;
}

void showStoringProgress(Ctx& ctx)
{
    const BatchProgress b = batchProgress(ctx.s);
    if (b.running)
        ctx.p.shell.showProgress(b.done, b.total);
}

void showFetchProgress(Ctx& ctx, qint64 received, qint64 expected)
{
    if (batchProgress(ctx.s).running)
        return;
    if (!ctx.s.has(flag::rootFetchBusy | flag::linkFetchBusy))
        return;
    if (expected > 0)
        ctx.p.shell.showProgress(std::min(received, expected), expected);
    else
        ctx.p.shell.showProgress(0, 0);
}

} // namespace qb
