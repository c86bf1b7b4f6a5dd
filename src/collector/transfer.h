#pragma once

#include "base/failreason.h"
#include "collector/collector.h"

#include <QString>

// One file's transfer over its socket: the request, the response as it comes,
// and the file it lands in. It decides nothing for the batch: each event
// hands back what became of the attempt, and the dispatch acts on that.
namespace qb::collector {

// What an event did to socket k's attempt.
struct Outcome {
    enum class Kind {
        Going, // nothing decided yet
        Stored, // the file is whole on disk; the connection stays as the server allows
        Failed, // the server's side failed: retry after a pause, or give up
        Hop, // a redirect: the next URL is asked for at once, on a new attempt
        GivenUp, // no attempt would change it: the reason says why
        Excluded, // the answer shows a file not to store (too small, not of the type): the reason says why
        OnDisk, // the file is on disk already: nothing is stored; the connection stays as the server allows
    };
    Kind kind = Kind::Going;
    FailReason reason; // Failed, GivenUp, Excluded: why (a hop's is its status, should it be the last)

    bool ended() const { return kind != Kind::Going; }

    static Outcome of(Kind k) { return { k, {} }; }
    static Outcome failed(const FailReason& why) { return { Kind::Failed, why }; }
    static Outcome givenUp(const FailReason& why) { return { Kind::GivenUp, why }; }
    static Outcome excluded(const FailReason& why) { return { Kind::Excluded, why }; }
};

// Starts the current attempt of socket k: on the connection it holds open to
// the URL's host, port and scheme, else on a new one.
Outcome startAttempt(Ctx& ctx, int k);

Outcome onConnected(Ctx& ctx, int k);
Outcome onData(Ctx& ctx, int k);
Outcome onClosed(Ctx& ctx, int k);
Outcome onError(Ctx& ctx, int k);

// Ends socket k's attempt without a verdict: close, drop its file.
void abandonAttempt(Ctx& ctx, int k);

} // namespace qb::collector
