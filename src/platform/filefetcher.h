#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace qb {

using RawHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One file request: the URL as it goes out and the headers the caller sets.
struct FileAsk {
    QString url; // http or https, already in the form it is sent
    RawHeaders headers;
};

// The answer's head, once it has come.
struct FileHead {
    int status = 0;
    QByteArray reason; // the reason phrase, as sent (none over HTTP/2)
    RawHeaders headers; // as sent; a name sent twice may come joined by ", "
    bool http2 = false; // the answer came over HTTP/2
};

// How a request ended.
enum class FileEnd {
    Done, // the body is over as the server framed it
    Unreachable, // no answer began: refused, not found, TLS, a close before the head
    Cut, // the answer broke off after its head
    // The connection stopped taking streams before this one was taken up (an
    // HTTP/2 GOAWAY): the server never saw the request.
    Refused,
};

// File requests with their answers streamed: the head, then the body's bytes
// as they come (read in pieces), then one end. Reports come from the event
// loop only, never from inside a call; a request aborted reports nothing more.
class FileFetcher {
public:
    virtual ~FileFetcher() = default;
    // Starts a request; its reports carry the id given back (never 0).
    virtual quint64 start(const FileAsk& ask) = 0;
    // Moves up to max body bytes of request id into the buffer; 0 when none wait.
    virtual qint64 read(quint64 id, char* into, qint64 max) = 0;
    virtual void abort(quint64 id) = 0;
    // Lets go of a request a going-away connection holds without taking it
    // up: it reports nothing more, and the stack ends it by itself.
    virtual void release(quint64 id) = 0;

    std::function<void(quint64 id, const FileHead& head)> onHead;
    std::function<void(quint64 id)> onData; // body bytes wait to be read
    std::function<void(quint64 id, FileEnd end)> onEnd;
};

} // namespace qb
