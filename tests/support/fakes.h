#pragma once

// Recording fakes of the ports, and a world that builds the house over them.
// Tests may swap a fake for a real piece (the Qt fetchers) by
// building their own Ports.

#include "app/house.h"
#include "crawler/walkpoint.h"
#include "platform/iconkeys.h"

#include <QMap>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace qb::test {

// The image keys of the icons ("ListY" ... "CloseP"), for the tests' pictures of a view.
using icons::keyOf;

// A timer whose wait runs on a FakeClock: it ticks when the clock is moved
// past the end of its wait (FakeClock::advance), or when a test fires it.
class FakeTimer : public Timer {
public:
    void setInterval(int ms) override
    {
        ms_ = ms;
        atOnce = false;
        restart();
    }
    int interval() const override { return ms_; }
    void setEnabled(bool on) override
    {
        on_ = on;
        atOnce = false;
        if (on)
            ++armings;
        restart();
    }
    bool isEnabled() const override { return on_; }
    void armAtOnce() override
    {
        ms_ = 0;
        on_ = true;
        atOnce = true;
        ++armings;
        restart();
    }
    // Armed with a non-zero interval, or at once: the next tick would come.
    bool armed() const { return on_ && (ms_ > 0 || atOnce); }
    bool atOnce = false; // armed by armAtOnce
    // Runs one tick the way the event loop would, whenever the test says.
    void fire()
    {
        if (onTick)
            onTick();
    }
    // The single-shot tick at the end of the wait: the timer is disabled first.
    void tickDue()
    {
        on_ = false;
        fire();
    }
    qint64 dueMs() const { return due_; } // on the clock, while armed
    int armings = 0;
    const Clock* clock = nullptr;

private:
    void restart() { due_ = (clock ? clock->nowMs() : 0) + ms_; }
    int ms_ = 0;
    bool on_ = false;
    qint64 due_ = 0;
};

// Time that moves only when the test moves it.
class FakeClock : public Clock {
public:
    qint64 nowMs() const override { return now_; }
    // Runs its timers on this clock.
    void drive(std::initializer_list<FakeTimer*> timers);
    // Moves the clock on by ms; every timer whose wait ends on the way ticks
    // at its time, earliest first, as the event loop would run them.
    void advance(qint64 ms);

private:
    qint64 now_ = 0;
    std::vector<FakeTimer*> timers_;
};

class FakeFetcher : public PageFetcher {
public:
    struct Read {
        QString url;
        PageRead read;
        int slot = 0;
    };
    bool asyncRead(const QString& url, PageRead read, int slot = 0) override
    {
        if (refuse)
            return false;
        reads.push_back({ url, read, slot });
        outstanding.insert(read);
        live.insert({ read, slot });
        return true;
    }
    void cancelAsyncRead(PageRead read, int slot = 0) override
    {
        cancels.push_back(read);
        outstanding.erase(read);
        live.erase({ read, slot });
    }
    int linkReadsAtOnce() const override { return atOnce; }
    std::vector<Read> reads;
    std::vector<PageRead> cancels;
    std::set<PageRead> outstanding;
    std::set<std::pair<PageRead, int>> live; // by kind and slot
    bool refuse = false;
    int atOnce = 1; // link pages read at once
};

// Records what is asked for; a test answers through onDone.
class FakeTextFetcher : public TextFetcher {
public:
    bool fetch(const QString& url, qint64 limit) override
    {
        fetches.push_back({ url, limit });
        return true;
    }
    void cancel() override { ++cancels; }
    std::vector<std::pair<QString, qint64>> fetches;
    int cancels = 0;
};

// A request the collector made, and what the test answered so far.
struct FakeRequest {
    quint64 id = 0;
    FileAsk ask;
    bool aborted = false;
    bool ended = false;
    QByteArray unread; // body bytes given and not read yet
    int slot = -1; // the collector's slot that made it, once seen
    bool closeSeen = false; // its abort was counted on its wire
    bool released = false; // let go to the stack, not aborted
    bool endWaits = false; // ended Done with bytes unread: told once they are read
};

// Records every request; the test plays the network: the head, the body's
// bytes, the end. Nothing is reported but what the test gives.
class FakeFileFetcher : public FileFetcher {
public:
    quint64 start(const FileAsk& ask) override
    {
        FakeRequest r;
        r.id = nextId_++;
        r.ask = ask;
        requests.push_back(r);
        return r.id;
    }
    qint64 read(quint64 id, char* into, qint64 max) override
    {
        FakeRequest* r = find(id);
        if (!r || r->aborted)
            return 0;
        const qsizetype n = std::min<qsizetype>(r->unread.size(), static_cast<qsizetype>(max));
        std::copy_n(r->unread.constData(), n, into);
        r->unread.remove(0, n);
        if (r->unread.isEmpty() && std::exchange(r->endWaits, false))
            // As the stack does: the end comes once the reply's bytes were taken, from the event loop.
            QTimer::singleShot(0, &guard_, [this, id] { end(id, FileEnd::Done); });
        return n;
    }
    void abort(quint64 id) override
    {
        if (beforeAbort)
            beforeAbort();
        if (FakeRequest* r = find(id))
            r->aborted = true;
    }
    void release(quint64 id) override
    {
        if (beforeAbort)
            beforeAbort();
        if (FakeRequest* r = find(id)) {
            r->aborted = true;
            r->released = true;
        }
    }

    // The test's side: each reports to the collector as the stack would.
    void head(quint64 id, int status, const RawHeaders& headers = {}, bool http2 = false,
        const QByteArray& reason = {})
    {
        if (!live(id))
            return;
        FileHead h { status, reason, headers, http2 };
        if (onHead)
            onHead(id, h);
    }
    void body(quint64 id, const QByteArray& bytes)
    {
        if (!live(id))
            return;
        find(id)->unread += bytes;
        if (onData)
            onData(id);
    }
    void end(quint64 id, FileEnd how)
    {
        if (!live(id))
            return;
        FakeRequest* r = find(id);
        if (how == FileEnd::Done && !r->unread.isEmpty()) {
            r->endWaits = true; // the reader left bytes unread: its end waits for them
            return;
        }
        r->ended = true;
        if (onEnd)
            onEnd(id, how);
    }
    FakeRequest* find(quint64 id)
    {
        for (FakeRequest& r : requests)
            if (r.id == id)
                return &r;
        return nullptr;
    }
    bool live(quint64 id)
    {
        const FakeRequest* r = find(id);
        return r && !r->aborted && !r->ended;
    }
    // The requests still in flight, in the order they were made.
    std::vector<quint64> inFlight() const
    {
        std::vector<quint64> out;
        for (const FakeRequest& r : requests)
            if (!r.aborted && !r.ended)
                out.push_back(r.id);
        return out;
    }
    std::deque<FakeRequest> requests;
    std::function<void()> beforeAbort;

private:
    quint64 nextId_ = 1;
    QObject guard_;
};

struct World;

// The requests of one collector slot, seen as one HTTP/1.1 connection per
// request: the test hands it the server's bytes as text, and it plays them to
// the collector as the network stack would (the head, the body unframed, the
// end when the framing says so, or when the server closes).
class FakeWire {
public:
    FakeWire(World* world, int slot)
        : world_(world)
        , slot_(slot)
    {
    }
    // Bytes of the server's answer, in any pieces.
    void deliver(const QByteArray& bytes);
    // The request is out as soon as it is made: nothing to do.
    std::function<void()> onConnected = [] {};
    // The connection failed (before the head: no way to the server; after: cut).
    std::function<void(int)> onError = [this](int) { fail(); };
    // The server closed: what it sent is what there is.
    std::function<void()> onRemoteClose = [this] { closed(); };

    int connects = 0; // requests made on this slot
    int closes = 0; // of them, those the collector dropped
    bool open = false; // a request is in flight
    QString host;
    quint16 port = 0;
    bool tls = false;
    QByteArray sent; // each request as HTTP/1.1 text
    QByteArray inbox; // the server's bytes not played yet
    quint64 current = 0; // the request in flight

    // The server's bytes the collector has not taken yet (the reader may wait for the disk).
    qsizetype unread();
    // A new request of this slot (the world saw it).
    void began(const FakeRequest& r);
    void dropped(quint64 id);

private:
    void play();
    void fail();
    void closed();
    FakeFileFetcher& files();

    World* world_;
    int slot_;
    bool headDone_ = false;
    bool chunked_ = false;
    bool chunksDone_ = false;
    qint64 length_ = -1;
    qint64 got_ = 0;
    QByteArray chunkBuf_;
};

class FakeStore : public UserStore {
public:
    QString value(const QString& name, const QString& fallback) const override
    {
        return values.value(name, fallback);
    }
    void setValue(const QString& name, const QString& value) override { values[name] = value; }
    QMap<QString, QString> values;
};

class FakePrompt : public Prompt {
public:
    struct Box {
        MsgIcon icon;
        MsgButtons buttons;
        QString title;
        QString text;
    };
    void beep() override { ++beeps; }
    MsgResult message(MsgIcon icon, MsgButtons buttons, const QString& title, const QString& text) override
    {
        boxes.push_back({ icon, buttons, title, text });
        return answer;
    }
    void setClipboardText(const QString& text) override { clipboard = text; }
    struct FileAsk {
        bool save;
        QString folder;
        QStringList filters;
        QString suffix;
    };
    std::optional<QString> openFileName(const QString& folder, const QStringList& filters) override
    {
        fileAsks.push_back({ false, folder, filters, {} });
        return fileAnswer;
    }
    std::optional<QString> saveFileName(
        const QString& folder, const QStringList& filters, const QString& defaultSuffix) override
    {
        fileAsks.push_back({ true, folder, filters, defaultSuffix });
        return fileAnswer;
    }
    int beeps = 0;
    std::vector<Box> boxes;
    QString clipboard;
    MsgResult answer = MsgResult::Ok;
    std::vector<FileAsk> fileAsks;
    std::optional<QString> fileAnswer; // what either file dialog returns
};

class FakeShell : public Shell {
public:
    void setCaption(const QString& text) override { caption = text; }
    void setBusyPointer(bool b) override { busy = b; }
    void setProgress(Stage v) override
    {
        progress = v;
        if (v == Stage::None) {
            bar = {};
            note.clear();
        }
    }
    void showProgress(qint64 done, qint64 total) override
    {
        bar = { done, total };
        barLog.push_back(bar);
    }
    void showProgressNote(const QString& text) override { note = text; }
    bool openPath(const QString& path) override
    {
        opened << path;
        return openWorks;
    }
    QString caption;
    QString note; // the bar's note
    bool busy = false;
    Stage progress = Stage::None;
    std::pair<qint64, qint64> bar {}; // what the bar shows: done, total (0, 0 = empty)
    std::vector<std::pair<qint64, qint64>> barLog;
    QStringList opened; // paths handed to the desktop's opener
    bool openWorks = true;
};

class FakeTree : public TreeView {
public:
    struct Node {
        int parent;
        QString text;
        NodeIcon image;
        bool expanded = false;
    };
    void clear() override { nodes.clear(); }
    int addNode(int parent, const QString& text, NodeIcon image) override
    {
        nodes.push_back({ parent, text, image });
        return static_cast<int>(nodes.size());
    }
    int nodeCount() const override { return static_cast<int>(nodes.size()); }
    void setNodeText(int n, const QString& text) override
    {
        if (valid(n))
            nodes[static_cast<std::size_t>(n - 1)].text = text;
    }
    void setImage(int n, NodeIcon image) override
    {
        if (valid(n))
            nodes[static_cast<std::size_t>(n - 1)].image = image;
    }
    NodeIcon image(int n) const override
    {
        return valid(n) ? nodes[static_cast<std::size_t>(n - 1)].image : NodeIcon::Found;
    }
    void setExpanded(int n, bool e) override
    {
        if (valid(n))
            nodes[static_cast<std::size_t>(n - 1)].expanded = e;
    }
    void setCheckBoxes(bool shown) override { checkBoxes = shown; }
    void setEnabled(bool on) override { enabled = on; }
    bool valid(int n) const { return n >= 1 && n <= nodeCount(); }
    const Node& node(int n) const { return nodes.at(static_cast<std::size_t>(n - 1)); }
    std::vector<Node> nodes;
    bool checkBoxes = false;
    bool enabled = true;
};

// The list as it shows its rows, in the order they came (the fake does not
// sort); tests read it by place, from 1.
class FakeList : public FileList {
public:
    struct Row {
        RowId id;
        QString text;
        RowIcon icon;
        QString url;
    };
    void clear() override { rows.clear(); }
    void addRow(RowId id, const QString& text, RowIcon icon, const QString& url) override
    {
        rows.push_back({ id, text, icon, url });
    }
    void setRowIcon(RowId id, RowIcon icon) override
    {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id != id)
                continue;
            rows[i].icon = icon;
            iconLog.push_back({ static_cast<int>(i) + 1, icon });
        }
    }
    int rowCount() const { return static_cast<int>(rows.size()); }
    QString rowText(int r) const { return valid(r) ? row(r).text : QString(); }
    QString rowUrl(int r) const { return valid(r) ? row(r).url : QString(); }
    RowIcon rowIcon(int r) const { return valid(r) ? row(r).icon : RowIcon::Waiting; }
    RowId idAt(int r) const { return valid(r) ? row(r).id : RowId::None; }
    // The user's events on the row at place r.
    void check(int r) { onItemCheck(idAt(r)); }
    void click(int r) { onItemClick(idAt(r)); }
    void setCheckBoxes(bool shown) override { checkBoxes = shown; }
    void sortBy(int column, bool ascending) override
    {
        sortColumn = column;
        sortAscending = ascending;
        sorted = true;
    }
    void setSorted(bool on) override { sorted = on; }
    bool valid(int r) const { return r >= 1 && r <= rowCount(); }
    const Row& row(int r) const { return rows.at(static_cast<std::size_t>(r - 1)); }
    std::vector<Row> rows;
    std::vector<std::pair<int, RowIcon>> iconLog; // place and icon of every change
    bool checkBoxes = false;
    bool sorted = false;
    int sortColumn = -1;
    bool sortAscending = true;
};

class FakeStatus : public StatusBar {
public:
    FakeStatus();
    void setText(int panel, const QString& text) override
    {
        texts[panel] = text;
        history.push_back({ panel, text });
    }
    QString text(int panel) const override { return texts.value(panel); }
    void setPanelVisible(int panel, bool v) override { visible[panel] = v; }
    QMap<int, QString> texts;
    QMap<int, bool> visible;
    std::vector<std::pair<int, QString>> history;
    // Every text panel 1 showed, in order.
    QStringList messages() const;
};

class FakeCommands : public Commands {
public:
    void setEnabled(Command c, bool on) override { state[c] = on; }
    bool isEnabled(Command c) const override
    {
        const auto it = state.find(c);
        return it == state.end() ? true : it->second;
    }
    std::map<Command, bool> state;
};

// Real ports a test puts in the place of the fakes; null = the fake.
struct RealPorts {
    Timer* urlTimer = nullptr;
    Timer* fileTimer = nullptr;
    Timer* watchdog = nullptr;
    Timer* stallTimer = nullptr;
    Clock* clock = nullptr;
    PageFetcher* fetcher = nullptr;
    FileFetcher* files = nullptr;
    FileList* list = nullptr;
    TextFetcher* robotsFetcher = nullptr;
    Timer* drainTimer = nullptr;
};

// Every fake, and the house over them (some real ports in their place when
// asked), wired like the main window.
struct World {
    World();
    explicit World(const RealPorts& real);
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    FakeTimer urlTimer, fileTimer, watchdog, stallTimer, drainTimer;
    FakeClock clock;
    FakeFetcher fetcher;
    FakeTextFetcher robotsFetcher;
    FakeFileFetcher files;
    std::deque<FakeWire> wires; // by slot, made as the slots are
    FakeStore store;
    FakePrompt prompt;
    FakeShell shell;
    FakeTree tree;
    FakeList list;
    FakeStatus status;
    FakeCommands commands;
    House house;
    // The house's parts, by the names the tests use.
    Shared& s;
    Timing& timing;
    collector::Ctx& collector;
    crawler::Ctx& crawler;
    views::Ctx& views;
    tools::Ctx& tools;
    // Where the crawl's walk stands (its frontier, its page reads), as a value.
    crawler::WalkPoint walk() const { return crawler::walkPoint(crawler); }
    // The walk placed where `change` moves it from where it stands: the
    // crawler builds the frontier the point describes.
    template <class Change> void placeWalk(Change change)
    {
        crawler::WalkPoint at = walk();
        change(at);
        crawler::placeWalk(crawler, at);
    }
    // Delivers what the operations a test called directly posted, as the
    // event loop's next turn would.
    void drain() { house.mail.drain(); }
    // Slot k's requests as one wire; every wire is brought up to date first.
    FakeWire& wire(int k);
    std::deque<FakeWire>& allWires();
    // Sees which slot made each new request, and which were dropped.
    void sync();
    // A new row of the file list, as the views add one, showing icon.
    RowId addRow(
        const QString& url, const QString& label = QStringLiteral("-"), RowIcon icon = RowIcon::Waiting)
    {
        const RowId id = qb::addRow(s.rows, house.ports.list, label, url);
        if (icon != RowIcon::Waiting) {
            s.rows.find(id)->icon = icon;
            house.ports.list.setRowIcon(id, icon);
            list.iconLog.clear();
        }
        return id;
    }
};

} // namespace qb::test
