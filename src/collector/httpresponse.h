#pragma once

#include "collector/httphead.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVarLengthArray>

// An incremental reader of one HTTP/1.x response, fed with the data blocks of
// a socket as they come, in pieces of any size. Its progress is a
// ResponseReader (held in the socket's slot); it touches nothing else.
namespace qb::collector {

// Where a response reader stands.
enum class ReadPhase {
    Head, // collecting the status line and header
    Length, // body framed by a Content-Length
    UntilClose, // body that only the server's close ends
    ChunkSize, // reading a chunk-size line
    ChunkData, // inside a chunk
    ChunkEnd, // the line break after a chunk's data
    Trailer, // trailer lines after the last chunk
    Done, // the body is whole
    Dead, // a verdict other than Complete was given
};

// The progress of one HTTP response, fed in data blocks of any size, so that a
// header or a chunk split anywhere reads the same as a whole one.
struct ResponseReader {
    ReadPhase phase = ReadPhase::Head;
    QByteArray header; // header bytes collected so far
    int status = 0; // status code, 0 until the header is whole
    qint64 length = -1; // announced Content-Length; -1 = none
    qint64 received = 0; // body bytes handed out so far
    qint64 chunkLeft = 0; // bytes left in the current chunk
    qint64 rangeLength = -1; // a 206: the bytes its Content-Range covers, which its body must be
    QByteArray chunkLine; // partial chunk-size line or trailer line
    // The body's end is known from its framing and neither side said "close":
    // once the body is whole the connection may carry the next request.
    bool reusable = false;
    int retryAfterSec = -1; // a 429 or 503's Retry-After in seconds; -1 = none
    HeadInfo head; // what the header said, once it is whole
};

enum class Verdict {
    NeedMore, // nothing decided yet: feed the next block
    Complete, // the body is whole
    Redirect, // a 3xx with a Location: try that URL instead
    GiveUp, // the server says the file is not there (404, 410, most 4xx)
    Fail, // a failed attempt, worth retrying (5xx, 408, 429, malformed, cut short)
};

// A block's body bytes, in order: views into the block that was fed (a
// chunked body gives one per chunk), valid as long as that block is.
using BodyPieces = QVarLengthArray<QByteArrayView, 4>;
QByteArray joined(const BodyPieces& pieces);

struct ReadStep {
    Verdict verdict = Verdict::NeedMore;
    BodyPieces body; // to append to the file
    QByteArray location; // with Redirect: the Location value as received
    bool headDone = false; // this block completed the header (r.head is filled)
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
} // namespace qb::collector
