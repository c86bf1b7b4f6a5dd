#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace qb {

// What one read of a small text file (a robots.txt) gave.
struct TextReply {
    QString url; // as asked for
    int status = 0; // the HTTP status of the last answer; 0 = no answer at all
    QByteArray body; // at most the limit asked for
    bool cut = false; // the body went on past the limit
    bool broken = false; // the answer stopped short: the connection failed or fell silent
};

// Reads a small text file whole, one at a time.
class TextFetcher {
public:
    virtual ~TextFetcher() = default;
    // Starts reading url, ending a read under way first (it reports nothing
    // more). False when the URL cannot be requested; nothing is reported then.
    virtual bool fetch(const QString& url, qint64 limit) = 0;
    // Ends the read under way, if any; it reports nothing.
    virtual void cancel() = 0;

    // The User-Agent of the reads begun from now on; empty: the platform's own.
    QByteArray userAgent;

    // Once per read, from the event loop.
    std::function<void(const TextReply&)> onDone;
};

} // namespace qb
