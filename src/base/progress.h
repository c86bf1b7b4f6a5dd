#pragma once

#include "base/ctx.h"
#include "platform/pagefetcher.h"

// The steps the page fetcher reports (its binding statuses, bind::, 0..16); a
// file transfer reports the same numbers for its own stages. Only Idle changes
// the bar: it empties it.
namespace qb::progress {
inline constexpr int Idle = 0;
inline constexpr int Max = 16;

// A file transfer's stages.
inline constexpr int FileAssigned = bind::Connecting; // 2: handed to a socket
inline constexpr int FileConnected = bind::BeginDownload; // 4: the socket connected
inline constexpr int FileData = bind::Downloading; // 5: a block arrived
inline constexpr int FileClosed = bind::EndDownload; // 6: the server closed
} // namespace qb::progress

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
