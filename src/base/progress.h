#pragma once

#include "base/ctx.h"
#include "platform/pagefetcher.h"

// What the toolbar's bar shows: the storing batch while one runs (files ended
// of files queued), otherwise a page fetch's bytes.
namespace qb {

struct BatchProgress {
    int done = 0; // entries handed out or passed over whose transfer has ended
    int total = 0; // entries queued
    bool running = false;
};

BatchProgress batchProgress(const AppState& s);

// After any event of the storing side: the batch's progress, while it runs.
void showStoringProgress(Ctx& ctx);
// On a page fetch's progress: its bytes when the server sent a length, else a
// busy bar; a running batch keeps the bar.
void showFetchProgress(Ctx& ctx, qint64 received, qint64 expected);

} // namespace qb
