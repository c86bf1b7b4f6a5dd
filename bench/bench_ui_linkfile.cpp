// A link file of the table's full size, 32767 entries with Japanese titles:
// writing it (level order and encoding), reading it back, and Open with the
// tree rebuilt into the real tree widget: every entry a page, so that the
// tree holds 32767 nodes.

#include "fakes.h"
#include "platform/ui/qttreeview.h"
#include "tools/levelorder.h"
#include "tools/linkcodec.h"
#include "tools/linkfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

using namespace qb;

// Builds the table in memory, times the codec steps alone, then times a save and an open through
// the program's own tools. An undecodable file ends the run with 1 before any figure is printed; a
// failed open still prints its figures, marked FAILED.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Entry 0 links 1..4095; each of those links seven pages of its own.
    test::World w;
    LinkTable& t = w.s.table;
    t.count = 32767;
    t.links.assign(32768, LinkRecord {});
    t.links[0] = { "http://bench.example/", u"ベンチのトップ"_qs, 1, 4095, 0 };
    for (int i = 1; i < 4096; ++i)
        t.links[static_cast<std::size_t>(i)] = { QStringLiteral("http://bench.example/p%1/").arg(i),
            QStringLiteral(u"ページ %1 の題名").arg(i), 0, 0, 0 };
    int next = 4096;
    // Children are handed out in consecutive runs, since a page stores just the first and last
    // index: page 1 gets 4096 to 4102, page 2 gets 4103 to 4109.
    for (int i = 1; i < 4096 && next < 32767; ++i) {
        LinkRecord& page = t.links[static_cast<std::size_t>(i)];
        page.firstChild = next;
        for (int k = 0; k < 7 && next < 32767; ++k, ++next)
            t.links[static_cast<std::size_t>(next)]
                = { QStringLiteral(u"http://bench.example/p%1/写真%2.html").arg(i).arg(k), u"写真"_qs, 0, 0,
                      0 };
        // The last index is inclusive, and next already stands one past it.
        page.lastChild = next - 1;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("bench.nod");
    QElapsedTimer clock;

    // restart() returns the time since the previous start and begins again, so each figure covers
    // one step.
    clock.start();
    const std::vector<LinkRecord> ordered = tools::levelOrderCopy(t);
    const qint64 orderMs = clock.restart();
    const QByteArray bytes = tools::encodeLinkFile({ 0, 4096, 1, ordered });
    const qint64 encodeMs = clock.restart();
    const tools::DecodedLinkFile d = tools::decodeLinkFile(bytes);
    const qint64 decodeMs = clock.restart();
    if (!d.ok())
        return 1;

    w.s.str.linkFilePath = path;
    for (int i = 0; i < 32767; ++i)
        w.tree.addNode(i == 0 ? 0 : 1, QStringLiteral("n"), NodeIcon::Found);
    // Drops the time spent filling the fake tree, which would otherwise count as saving.
    clock.restart();
    tools::saveLinkFile(w.tools);
    const qint64 saveMs = clock.restart();

    // Declared before the view and the house that use it, so it is destroyed after them.
    QTreeWidget widget;
    widget.resize(300, 600);
    widget.show();
    QtTreeView tree(&widget);
    const Ports& ports = w.house.ports;
    // The same ports in the same positions, with the real tree in place of the fake one.
    House withTree(Ports { ports.urlTimer, ports.fileTimer, ports.watchdog, ports.stallTimer, ports.clock,
        ports.fetcher, ports.robotsFetcher, ports.sockets, ports.store, ports.prompt, ports.shell, tree,
        ports.list, ports.status, ports.commands, ports.drainTimer });
    clock.restart();
    const bool opened = tools::loadLinkFile(withTree.tools, path);
    // Handles the events the load left pending, so that their cost falls within the open time.
    QCoreApplication::processEvents();
    const qint64 openMs = clock.elapsed();

    std::printf("entries 32767, file %lld bytes\n", static_cast<long long>(bytes.size()));
    std::printf("level order %lld ms, encode %lld ms, decode %lld ms\n", static_cast<long long>(orderMs),
        static_cast<long long>(encodeMs), static_cast<long long>(decodeMs));
    std::printf("save (order, encode, write) %lld ms\n", static_cast<long long>(saveMs));
    std::printf("open (read, check, %d tree nodes) %lld ms%s\n", tree.nodeCount(),
        static_cast<long long>(openMs), opened ? "" : " FAILED");
    return opened ? 0 : 1;
}
