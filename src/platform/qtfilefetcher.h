#pragma once

#include "platform/filefetcher.h"

#include <QObject>

#include <unordered_map>

class QNetworkAccessManager;
class QNetworkReply;

namespace qb {

class NetStack;

// File requests on the program's network stack (QNetworkAccessManager): no
// cache, no redirect followed, the body as the server coded it (the caller
// sets Accept-Encoding, so the stack decodes nothing). A reply is read in
// large pieces. An answer with an error status is still an answer: its head
// and body come, and it ends Done. A request that an HTTP/2 connection
// refused as it went away ends Refused.
//
// The stack (Qt 6.4) refuses the streams past a GOAWAY's last one and leaves
// requests queued on that connection waiting, some for ever; one sent again
// goes on a new connection by itself. Dropping the kept connections
// (clearConnectionCache) is not needed for that: it would cut the answers
// still coming, and it stops the stack's thread, a wait of up to 5 s.
class QtFileFetcher : public QObject, public FileFetcher {
    Q_OBJECT
public:
    explicit QtFileFetcher(QObject* parent = nullptr);
    // On a stack of its own (a test's); by default the program's shared one.
    explicit QtFileFetcher(NetStack& net, QObject* parent = nullptr);
    ~QtFileFetcher() override;

    quint64 start(const FileAsk& ask) override;
    qint64 read(quint64 id, char* into, qint64 max) override;
    void abort(quint64 id) override;
    void release(quint64 id) override;

    int inFlight() const { return static_cast<int>(reqs_.size()); }

    // Loads the TLS library now, in an idle moment, rather than in the first
    // request of the first storing run, where it holds every request back.
    static void loadTls();

private:
    struct Req {
        FileAsk ask;
        QNetworkReply* reply = nullptr; // none for a URL the stack cannot take
        bool headTold = false;
    };
    void send(quint64 id);
    void tellHead(quint64 id);
    void finish(quint64 id);
    void endNow(quint64 id, FileEnd end);

    QNetworkAccessManager* nam_;
    std::unordered_map<quint64, Req> reqs_;
    quint64 nextId_ = 1;
};

} // namespace qb
