#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command line as a value. It is read before the toolkit starts, so that
// --help, --version and a mistyped option need no display.
namespace qb::cli {

// The exit status of a command line that cannot be used.
inline constexpr int kUsageStatus = 2;

enum class Action { Window, Crawl, Help, Version, Error };

// What a crawl without a window was given; what is not given comes from the
// settings file.
struct CrawlOptions {
    QString url;
    std::optional<int> level;
    std::optional<QString> type;
    std::optional<QString> storeFolder;
    bool allSites = false; // follow links to other sites whatever the settings say
    std::optional<int> transfers;
    std::optional<int> retries;
    std::optional<int> delay; // seconds between two requests to one host
    bool robots = false; // obey robots.txt whatever the settings say
    bool allSizes = false; // store every size of an image whatever the settings say
    // The smallest picture stored: KB, width and height in pixels (0 = any).
    std::optional<int> minKb;
    std::optional<int> minWidth;
    std::optional<int> minHeight;
    std::optional<QString> saveFile;
    std::optional<QString> userAgent; // in place of the settings file's
    std::optional<QString> proxy; // in place of the settings file's; checked
    std::optional<QString> cookies; // a cookies.txt read before the crawl
    std::optional<QString> saveCookies; // the jar written there at the end
    // The start URL's host's sign-in: --user and --password, else the URL's
    // own "user:pass@" (taken out of url).
    std::optional<QString> user;
    QString password;
    bool quiet = false;
};

struct CommandLine {
    Action action = Action::Window;
    QString url; // the window opens on it, as if typed and entered
    QString linkFile; // the window opens it as Open does (an absolute path)
    CrawlOptions crawl;
    QString error; // one line for standard error, without the program's name
};

// argv as strings, the program's name first.
QStringList argumentsOf(int argc, const char* const* argv);
// args holds the program's name first. The toolkit's own options
// (-platform NAME, -session ID, ...) are accepted and left to it.
CommandLine parse(const QStringList& args);

} // namespace qb::cli
