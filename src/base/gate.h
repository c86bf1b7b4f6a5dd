#pragma once

#include "base/courtesy.h"
#include "base/state.h"
#include "platform/textfetcher.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// The one gate every request to a site passes: a page's, a file's and a
// robots.txt read. It alone keeps when each host may be asked again and
// what each host's robots.txt said, so the delay holds between any two
// requests to a host, whichever pipeline sends them.
namespace qb {

// What the gate says of a request for a URL.
struct GateVerdict {
    enum class Kind {
        Go, // may go now
        Wait, // its host's delay runs until untilMs
        Robots, // its host's robots.txt is on its way: ask again when it has come
        Refused, // robots.txt forbids it, or its host's file could not be read
    };
    Kind kind = Kind::Go;
    qint64 untilMs = 0; // Wait: the earliest the request may go
    bool unread = false; // Refused: the host's robots.txt could not be read
};

// Whether a host's robots.txt allows a path and query ("/a/b.html?x=1").
using RobotsJudge = std::function<bool(QStringView pathAndQuery)>;

// The origin a URL's robots.txt speaks for ("http://host:port", lower case);
// empty for a URL that names no host.
QString robotsOriginOf(const QString& url);

class Gate {
public:
    // The delay and whether robots.txt is obeyed come from opt as they are at
    // each question; each host's file is read through fetcher, at most
    // robotsLimit bytes of it.
    Gate(const Options& opt, TextFetcher& fetcher, qint64 robotsLimit);
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // May a request for url go at now? Robots asks for the host's file
    // (unless it is on its way); its reader tells robotsFetched.
    GateVerdict ask(const QString& url, qint64 now);
    // A request for url goes at now: the next one to its host waits the delay.
    void sent(const QString& url, qint64 now);

    // The file of origin has come: its rules, or an empty judge when it
    // could not be read (every request to the host is refused). The next
    // host's file is asked for at now. False when no file of origin was due.
    bool robotsFetched(const QString& origin, RobotsJudge rules, qint64 now);
    // A new crawl reads every file again; the read on its way is dropped.
    void forgetRobots();

private:
    void askNextRobots(qint64 now);

    struct Known {
        RobotsJudge allows; // empty: the file could not be read
    };

    const Options& opt_;
    TextFetcher& fetcher_;
    const qint64 robotsLimit_;
    HostPace pace_;
    QHash<QString, Known> known_; // by origin
    QStringList due_; // origins whose file is asked for, the one on its way first
};

} // namespace qb
