#include "app/storing.h"

#include "collector/downloadqueue.h"
#include "crawler/handover.h"

namespace qb {

namespace {

void storeCommand(House& h)
{
    const Shared& s = h.s;
    if (!collector::openStoringRun(h.collector))
        return;
    if (!s.sw.automatic && s.sw.treeChecks) {
        crawler::startTickedPagesRun(h.crawler);
        return;
    }
    h.ports.shell.setBusyPointer(true);
    if (s.has(flag::autoMode)) {
        crawler::storeNewRows(h.crawler);
        return;
    }
    std::vector<FileJob> files = entriesOf(s.rows, 0, s.sw.listChecks, s.str.pageUrl);
    const int total = static_cast<int>(files.size());
    collector::queueBatch(h.collector, std::move(files), total);
}

} // namespace

void beginStoring(House& h)
{
    storeCommand(h);
    h.mail.drain(); // the batch's news, and the walk's first hand-over
}

} // namespace qb
