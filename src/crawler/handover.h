#pragma once

#include "crawler/crawler.h"

// How a walk hands its files to storing and goes on at once, a few pages
// ahead of the transfers, and how it ends once storing is done.
namespace qb::crawler {

// The store command with the tree's check boxes shown: a walk from the start
// page through the ticked pages and the pages found on them.
void startTickedPagesRun(Ctx& ctx);
// The store command in automatic mode: the rows added since the walk last
// handed rows over (all of them when the list was emptied since, a type
// change) are stored, and the walk goes on from its cursor once they are.
void storeNewRows(Ctx& ctx);
// The end of a walk's step: the rows the step added (newRows: the list
// changed since the last hand-over) join storing, and the walk moves to its
// next link, or waits, or is over.
void handOverAndGoOn(Ctx& ctx, bool newRows);

// Storing has nothing left to do (the collector's batchEnded): a walk held
// back goes on, a walk that is over ends its run.
void batchEnded(Ctx& ctx);
// Storing has the files the walk's last step found: the step that waited
// for them is counted against the look-ahead, or a walk that is over ends.
// True when that step had asked to come at once (stepIfDue) and may.
bool filesHanded(Ctx& ctx);
// Files began to travel and so many still wait: a walk held back goes on once
// few enough do.
void filesTaken(Ctx& ctx, int waiting);

} // namespace qb::crawler
