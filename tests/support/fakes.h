#pragma once

// Recording fakes of the ports, and a world that builds the house over them.
// Tests may swap a fake for a real piece (the Qt fetcher or sockets) by
// building their own Ports.

#include "app/house.h"
#include "platform/iconkeys.h"

#include <QMap>
#include <QStringList>

#include <algorithm>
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
    };
    bool asyncRead(const QString& url, PageRead read) override
    {
        if (refuse)
            return false;
        reads.push_back({ url, read });
        outstanding.insert(read);
        return true;
    }
    void cancelAsyncRead(PageRead read) override
    {
        cancels.push_back(read);
        outstanding.erase(read);
    }
    std::vector<Read> reads;
    std::vector<PageRead> cancels;
    std::set<PageRead> outstanding;
    bool refuse = false;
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

class FakeSocket : public Socket {
public:
    void connectTo(const QString& h, quint16 p, bool t) override
    {
        host = h;
        port = p;
        tls = t;
        ++connects;
        open = true;
    }
    void send(const QByteArray& bytes) override { sent += bytes; }
    qint64 read(char* into, qint64 max) override
    {
        const qsizetype n = std::min<qsizetype>(inbox.size(), static_cast<qsizetype>(max));
        std::copy_n(inbox.constData(), n, into);
        inbox.remove(0, n);
        return n;
    }
    void close() override
    {
        if (open)
            ++closes;
        open = false;
    }
    // Delivers bytes as one data-arrival event.
    void deliver(const QByteArray& bytes)
    {
        inbox += bytes;
        if (onData)
            onData(inbox.size());
    }
    QString host;
    quint16 port = 0;
    bool tls = false;
    int connects = 0;
    int closes = 0;
    bool open = false;
    QByteArray sent;
    QByteArray inbox;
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
    std::array<Socket*, collector::kSocketCount> sockets {};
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
    std::array<FakeSocket, collector::kSocketCount> sockets;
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
    FakeSocket& sock(int k) { return sockets[static_cast<std::size_t>(k)]; }
    // Delivers what the operations a test called directly posted, as the
    // event loop's next turn would.
    void drain() { house.mail.drain(); }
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
