#pragma once

#include "collector/collector.h"

#include <vector>

// Storing runs and their batches, as the store command and the crawl ask for them.
namespace qb::collector {

// A store command opens a run: its count starts at 0; without a storage
// folder it complains and returns false; otherwise it writes the folders into
// the settings file.
bool openStoringRun(Ctx& ctx);

// Queues a batch of files (total: the M its texts count) in place of the one
// before, and hands its first entries to the fetcher; retries still waiting
// are forgotten, running transfers go on. A batch of no files says so and
// returns false: nothing more is reported of it, no batchEnded.
bool queueBatch(Ctx& ctx, std::vector<FileJob> files, int total);
// The crawl's files as its pages give them: they join the open batch, behind
// its files, and the batch counts total; without an open batch they start
// one, as queueBatch does. A file the batch holds already is listed once more
// but not fetched again, unless it was given up: then it is tried afresh.
bool addToBatch(Ctx& ctx, std::vector<FileJob> files, int total);

// A new crawl counts from nothing: no file stored, none given up (and no
// reason kept why).
void resetTally(Ctx& ctx);

// The batch's files in hand-out order, one per URL.
std::vector<QString> queuedUrls(const Ctx& ctx);

} // namespace qb::collector
