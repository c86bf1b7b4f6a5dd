/*
 * Plays network, clock and views to the crawler under a test's control. World builds the house
 * over the fakes, or over real ports handed in. FakeClock ticks its timers in due order, and only
 * when advanced. World::sync polls the collector to learn which slot made each recorded request
 * and hands it to that slot's FakeWire, which turns HTTP/1.1 text from the test into head, body
 * and end reports. A wire is only as fresh as the last sync, so the calls that fetch or feed one
 * sync first.
 */
#include "fakes.h"

#include "app/wiring.h"
#include "base/vocab.h"
#include "collector/progress.h"

#include <QUrl>

namespace qb::test {

FakeStatus::FakeStatus()
{
    // Written straight into texts, so history starts empty and holds only what setText recorded.
    texts[panel::Mode] = panel::Manual;
    texts[panel::TreeChecks] = panel::TreeOff;
    texts[panel::ListChecks] = panel::ListOff;
}

QStringList FakeStatus::messages() const
{
    QStringList out;
    for (const auto& [p, t] : history)
        if (p == panel::Message)
            out << t;
    return out;
}

void FakeClock::drive(std::initializer_list<FakeTimer*> timers)
{
    for (FakeTimer* t : timers) {
        t->clock = this;
        timers_.push_back(t);
    }
}

// The earliest timer is looked up afresh after each tick, because a tick may arm or disarm timers.
// With timers due at 10 and 25, advance(30) ticks both; if the first re-arms for 10 ms, it ticks
// again at 20, before the other. Equal due times tick in the order given to drive.
void FakeClock::advance(qint64 ms)
{
    const qint64 end = now_ + ms;
    for (;;) {
        FakeTimer* next = nullptr;
        for (FakeTimer* t : timers_)
            if (t->armed() && t->dueMs() <= end && (!next || t->dueMs() < next->dueMs()))
                next = t;
        if (!next)
            break;
        // A due time already past must not turn the clock back.
        now_ = std::max(now_, next->dueMs());
        next->tickDue();
    }
    now_ = end;
}

namespace {

template <class T, class Fake> T& either(T* real, Fake& fake)
{
    return real ? *real : fake;
}

} // namespace

World::World()
    : World(RealPorts {})
{
}

World::World(const RealPorts& r)
    : house(Ports { either<Timer>(r.urlTimer, urlTimer), either<Timer>(r.fileTimer, fileTimer),
        either<Timer>(r.watchdog, watchdog), either<Timer>(r.stallTimer, stallTimer),
        either<Clock>(r.clock, clock), either<PageFetcher>(r.fetcher, fetcher),
        either<TextFetcher>(r.robotsFetcher, robotsFetcher), either<FileFetcher>(r.files, files), store,
        prompt, shell, tree, either<FileList>(r.list, list), status, commands,
        either<Timer>(r.drainTimer, drainTimer) })
    , s(house.s)
    , timing(house.timing)
    , collector(house.collector)
    , crawler(house.crawler)
    , views(house.views)
    , tools(house.tools)
{
    clock.drive({ &urlTimer, &fileTimer, &watchdog, &stallTimer, &drainTimer });
    // Runs before the abort is flagged, so a request not yet matched can still be found in its
    // slot; the close itself is counted by a later sync.
    files.beforeAbort = [this] { sync(); };
    s.opt = { 1, 3, 4 };
    connectPorts(house);
}

FakeWire& World::wire(int k)
{
    sync();
    // Growing a deque at its end leaves earlier wires in place, which the references handed out
    // and the handlers capturing this rely on.
    while (wires.size() <= static_cast<std::size_t>(k))
        wires.emplace_back(this, static_cast<int>(wires.size()));
    return wires[static_cast<std::size_t>(k)];
}

std::deque<FakeWire>& World::allWires()
{
    sync();
    return wires;
}

void World::sync()
{
    for (FakeRequest& r : files.requests) {
        if (r.slot < 0) {
            // Slots are taken lowest first: no test runs more than a few hundred at once.
            for (int k = 0; k < 512; ++k) {
                // A request no slot shows yet keeps slot -1 and is tried again at the next sync.
                if (collector::slotView(collector, k).request != r.id)
                    continue;
                r.slot = k;
                while (wires.size() <= static_cast<std::size_t>(k))
                    wires.emplace_back(this, static_cast<int>(wires.size()));
                wires[static_cast<std::size_t>(k)].began(r);
                break;
            }
        }
        // Comes after the matching, so a wire sees began before dropped; closeSeen keeps a drop
        // from being counted twice. Released requests count too, as they are also flagged aborted.
        if (r.slot >= 0 && r.aborted && !r.closeSeen) {
            r.closeSeen = true;
            wires[static_cast<std::size_t>(r.slot)].dropped(r.id);
        }
    }
}

FakeFileFetcher& FakeWire::files()
{
    return world_->files;
}

void FakeWire::began(const FakeRequest& r)
{
    const QUrl u = QUrl::fromEncoded(r.ask.url.toUtf8());
    ++connects;
    open = true;
    host = u.host();
    tls = u.scheme() == u"https";
    port = static_cast<quint16>(u.port(tls ? 443 : 80));
    QByteArray text = "GET " + u.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\n";
    // A URL without a path gives "GET  HTTP/1.1" or "GET ?q=1 ..."; the slash makes it "GET /
    // HTTP/1.1" or "GET /?q=1 ...".
    if (!text.startsWith("GET /"))
        text.replace(0, 4, "GET /");
    for (const auto& [name, value] : r.ask.headers)
        text += name + ": " + value + "\r\n";
    text += "Host: " + u.authority().toUtf8() + "\r\n\r\n";
    sent += text;
    current = r.id;
    // Bytes and framing left from the slot's previous request must not leak into this one.
    inbox.clear();
    headDone_ = chunked_ = chunksDone_ = false;
    length_ = -1;
    got_ = 0;
    chunkBuf_.clear();
}

qsizetype FakeWire::unread()
{
    const FakeRequest* r = files().find(current);
    return inbox.size() + (r ? r->unread.size() : 0);
}

void FakeWire::dropped(quint64 id)
{
    ++closes;
    // A late drop of an older request is counted but leaves the current one open.
    if (id == current) {
        open = false;
        current = 0;
    }
}

void FakeWire::deliver(const QByteArray& bytes)
{
    world_->sync();
    inbox += bytes;
    play();
}

// Plays as much of inbox as is complete and keeps the rest for the next call. Each report may make
// the collector abort, so live(id) is checked again after head and body.
void FakeWire::play()
{
    const quint64 id = current;
    if (id == 0 || !files().live(id)) {
        inbox.clear();
        return;
    }
    while (!headDone_) {
        if (inbox.size() >= 5 && !inbox.startsWith("HTTP/")) {
            inbox.clear();
            open = false;
            files().end(id, FileEnd::Unreachable); // not HTTP: the stack gives up
            return;
        }
        const qsizetype endAt = inbox.indexOf("\r\n\r\n");
        if (endAt < 0)
            return;
        const QList<QByteArray> lines = inbox.left(endAt).split('\n');
        inbox.remove(0, endAt + 4);
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        const int status = first.size() > 1 ? first[1].toInt() : 0;
        if (status >= 100 && status < 200)
            continue; // an interim answer: the stack waits for the real one
        QByteArray reason;
        // In "HTTP/1.1 200 OK" the status starts at 9, so the space found is at 12 and the reason
        // is "OK".
        if (const qsizetype sp = lines.front().indexOf(' ', 9); sp > 0)
            reason = lines.front().mid(sp + 1).trimmed();
        RawHeaders fields;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length_ = value.toLongLong();
            if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0
                && value.toLower().contains("chunked"))
                chunked_ = true;
            fields.push_back({ name, value });
        }
        // Chunked framing overrides any Content-Length.
        if (chunked_)
            length_ = -1;
        // These answers have no body, so the end follows the head at once.
        if (status == 204 || status == 304)
            length_ = 0;
        headDone_ = true;
        files().head(id, status, fields, false, reason);
        if (!files().live(id))
            return;
    }
    QByteArray out;
    if (chunked_) {
        chunkBuf_ += inbox;
        inbox.clear();
        while (!chunksDone_) {
            const qsizetype nl = chunkBuf_.indexOf("\r\n");
            if (nl < 0)
                break;
            bool ok = false;
            const qint64 n = chunkBuf_.left(nl).split(';').front().trimmed().toLongLong(&ok, 16);
            if (!ok)
                break;
            if (n == 0) {
                chunksDone_ = true;
                break;
            }
            // For "4\r\nWiki\r\n", nl is 1 and n is 4, so 9 bytes must be there; a partial chunk
            // waits in chunkBuf_.
            if (chunkBuf_.size() < nl + 2 + n + 2)
                break;
            out += chunkBuf_.mid(nl + 2, n);
            chunkBuf_.remove(0, nl + 2 + n + 2);
        }
    } else {
        // Bytes past the declared length are discarded: with length 10 and 8 got, 2 more are
        // taken. Without a length everything is body, and only closed() ends it.
        out = length_ >= 0 ? inbox.left(length_ - got_) : inbox;
        inbox.clear();
    }
    got_ += out.size();
    if (!out.isEmpty())
        files().body(id, out);
    if (!files().live(id))
        return;
    if (chunksDone_ || (length_ >= 0 && got_ >= length_)) {
        open = false;
        files().end(id, FileEnd::Done);
    }
}

void FakeWire::fail()
{
    world_->sync();
    const quint64 id = current;
    open = false;
    if (id != 0)
        files().end(id, headDone_ ? FileEnd::Cut : FileEnd::Unreachable);
}

void FakeWire::closed()
{
    world_->sync();
    play();
    const quint64 id = current;
    if (id == 0 || !files().live(id))
        return;
    open = false;
    // Without framing, the close itself marks a complete body; 7 bytes of a declared 10 are a cut.
    const bool whole = headDone_ && !(chunked_ && !chunksDone_) && !(length_ >= 0 && got_ < length_);
    files().end(id, !headDone_ ? FileEnd::Unreachable : whole ? FileEnd::Done : FileEnd::Cut);
}

} // namespace qb::test
