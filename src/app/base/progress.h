#pragma once

#include "platform/pagefetcher.h"

// The steps the progress bar shows. It counts the page fetcher's binding
// statuses (bind::, 0..16); a file transfer reuses the same numbers for its
// own stages, so one bar tells both.
namespace qb::progress {
inline constexpr int Idle = 0;
inline constexpr int Max = 16;

// A file transfer's stages.
inline constexpr int FileAssigned = bind::Connecting; // 2: handed to a socket
inline constexpr int FileConnected = bind::BeginDownload; // 4: the socket connected
inline constexpr int FileData = bind::Downloading; // 5: a block arrived
inline constexpr int FileClosed = bind::EndDownload; // 6: the server closed
} // namespace qb::progress
