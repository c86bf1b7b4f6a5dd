#pragma once

#include "app/cmdline.h"

class QCoreApplication;

namespace qb::headless {

// The automatic crawl without a window: the window's own start-up, crawl and
// storing over the Qt network ports and console views, its progress on
// standard error. The settings file is found as the window finds it, and
// read, never written; the per-user store is not touched.
//
// Returns the exit status: 0 every file wanted was stored (or none was
// wanted; robots.txt's exclusions are not failures), 1 some could not be had
// or the link file could not be written, 2 the crawl could not start (no
// usable storage folder or link-file folder, the start page not found), 128 +
// the signal's number after SIGINT or SIGTERM, which end the run as Stop does.
int runCrawl(QCoreApplication& app, const cli::CrawlOptions& c);

} // namespace qb::headless
