#pragma once

#include "app/base/state.h"

#include <QByteArray>
#include <QByteArrayView>

// An incremental reader of one HTTP/1.x response, fed with the data blocks of
// a socket as they come, in pieces of any size. Its progress is a
// ResponseReader (held in the socket's slot); it touches nothing else.
namespace qb::collector {

enum class Verdict {
    NeedMore, // nothing decided yet: feed the next block
    Complete, // the body is whole
    Redirect, // a 3xx with a Location: try that URL instead
    GiveUp, // the server says the file is not there (404, 410, most 4xx)
    Fail, // a failed attempt, worth retrying (5xx, 408, 429, malformed, cut short)
};

struct ReadStep {
    Verdict verdict = Verdict::NeedMore;
    QByteArray body; // body bytes of this block, in order, to append to the file
    QByteArray location; // with Redirect: the Location value as received
};

// The most a response header may take, its empty line included.
inline constexpr qsizetype kMaxResponseHeader = 64 * 1024;

// Forgets what was read: the next byte starts a response.
void resetResponse(ResponseReader& r);
// Reads one block. Body bytes come back only from a 2xx response; after a
// verdict other than NeedMore the reader takes nothing more.
ReadStep feedResponse(ResponseReader& r, QByteArrayView block);
// The server closed the connection: it ends a body without length or chunks,
// and fails anything cut short.
ReadStep closeResponse(ResponseReader& r);

// "HTTP 404 Not Found": the status and reason phrase of the response read so
// far, as the server sent them; empty before a status line was whole.
QString statusText(const ResponseReader& r);

inline void resetResponse(SocketSlot& slot)
{
    resetResponse(slot.reader);
}
inline ReadStep feedResponse(SocketSlot& slot, QByteArrayView block)
{
    return feedResponse(slot.reader, block);
}
inline ReadStep closeResponse(SocketSlot& slot)
{
    return closeResponse(slot.reader);
}

} // namespace qb::collector
