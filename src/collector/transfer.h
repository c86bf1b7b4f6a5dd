#pragma once

#include "base/failreason.h"
#include "collector/collector.h"

#include <QString>

// One file's transfer: the request, the answer as it comes, and the file it
// lands in. It decides nothing for the batch: each event
// hands back what became of the attempt, and the dispatch acts on that.
namespace qb::collector {

// What an event did to slot k's attempt.
struct Outcome {
    enum class Kind {
        Going, // nothing decided yet
        Stored, // the file is whole on disk
        Failed, // the server's side failed: retry after a pause, or give up
        Hop, // a redirect: the next URL is asked for at once, on a new attempt
        GivenUp, // no attempt would change it: the reason says why
        Excluded, // the answer shows a file not to store (too small, not of the type): the reason says why
        OnDisk, // the file is on disk already: nothing is stored
        // A connection going away refused the request before the server took
        // it up: it costs nothing and goes out again at once.
        Refused,
    };
    Kind kind = Kind::Going;
    FailReason reason; // Failed, GivenUp, Excluded: why (a hop's is its status, should it be the last)

    bool ended() const { return kind != Kind::Going; }

    static Outcome of(Kind k) { return { k, {} }; }
    static Outcome failed(const FailReason& why) { return { Kind::Failed, why }; }
    static Outcome givenUp(const FailReason& why) { return { Kind::GivenUp, why }; }
    static Outcome excluded(const FailReason& why) { return { Kind::Excluded, why }; }
};

// A request a going-away connection refused (or left waiting) is sent again
// at no cost this often for one attempt; a server that refuses every stream
// costs attempts.
inline constexpr int kFreeRefusals = 3;
// A request sent again after a refusal shows its head within this, or the
// stack has left it waiting too: it is sent once more, at no cost.
inline constexpr int kResentHeadMs = 4000;
// The moment a going-away connection is given to close once its last answer
// is over: a request the stack takes while it closes is left waiting.
inline constexpr int kClosingMs = 200;

// Starts the current attempt of slot k: its request goes to the fetcher (one
// of the slot's still in flight is dropped first).
Outcome startAttempt(Ctx& ctx, int k);

// The reports of slot k's request.
Outcome onHead(Ctx& ctx, int k, const FileHead& head);
Outcome onData(Ctx& ctx, int k);
Outcome onEnd(Ctx& ctx, int k, FileEnd end);

// Ends slot k's attempt without a verdict: its request and its file go.
void abandonAttempt(Ctx& ctx, int k);

// "https://host:port": where a URL's request goes; the URL itself when it names no request.
QString originOf(const QString& url);

} // namespace qb::collector
