#pragma once

#include "app/cmdline.h"
#include "base/state.h"

#include <optional>

// What a crawl without a window starts from: the settings file's options with
// the command line's over them, and the checks that must pass before the
// first request goes out.
namespace qb::headless {

// The command line's options over those the settings gave: levels, retries,
// transfers, the file type, the storage folder, the agent, the proxy, the
// cookie file, and --all-sites, which follows other sites whatever the
// settings say.
void applyCrawlOptions(Shared& s, const cli::CrawlOptions& c);

// Makes the storage folder ready: an absolute path, created when missing, and
// proved writable by a scratch file that is gone again at once. Returns why
// it cannot be used (no folder set, a plain file in the way, no permission).
std::optional<QString> prepareStoreFolder(Shared& s);

// A link file can be written at path (its folder exists and takes a scratch
// file, and the path is no folder); otherwise why not.
std::optional<QString> checkLinkFileTarget(const QString& path);

} // namespace qb::headless
