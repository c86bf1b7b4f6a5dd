// Enter -> final status text for one large page in the real main window
// (offscreen): a 1 MB page of 10,000 anchors, nine in ten to files of the
// listed type, fetched from the loopback server, scanned and shown.
//
//   bench_ui_crawlfill [rounds]   (default 5; prints every round and the best)
//
// The time printed is the program's own, the loopback fetch (a few ms, the
// server runs in this process) included; the same start on a tiny page,
// printed beside it, shows the fixed cost of a crawl and of clearing the views.

#include "base/vocab.h"
#include "mainwindowfixture.h"
#include "platform/ui/qtfilelist.h"
#include "testserver.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace qb;

namespace {

// CPU time of this thread, in ms: the window's own work, whatever else the machine runs.
double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

QByteArray bigPage(int anchors, int bytes)
{
    QByteArray html = "<html><head><title>big</title></head><body>\n";
    for (int i = 0; i < anchors; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i % 10 == 9)
            html += "<a href=\"sub" + n + "/index.html\">page " + n + "</a><br>\n";
        else
            html += "<a href=\"img/photo" + n + ".jpg\">photo number " + n + "</a><br>\n";
    }
    const int pad = bytes - int(html.size()) - 16;
    if (pad > 0)
        html += "<p>" + QByteArray(pad, 'x') + "</p>";
    html += "</body></html>\n";
    return html;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    test::TestServer srv;
    if (!srv.listen())
        return 1;
    const QByteArray page = bigPage(10000, 1000 * 1000);
    srv.route("/big.html", test::TestServer::ok(page));
    srv.route("/tiny.html", test::TestServer::ok("<html><body>x</body></html>"));

    qint64 best = -1;
    double bestCpu = -1;
    for (int round = 0; round < rounds; ++round) {
        test::Fixture f(test::defaultIni());
        f.w->resize(1000, 700);
        QApplication::processEvents();
        auto* box = f.child<QComboBox>("cmbURL");
        box->setEditText(srv.url("/big.html"));

        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuMs();
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        while (!f.panel(panel::Message).startsWith(msg::LinksFound) && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        // What the user sees: the list painted with its rows.
        QApplication::processEvents();
        const qint64 ms = t.elapsed();
        const double cpu = cpuMs() - cpu0;
        const int rows = f.w->listPort().rowCount();
        const QString text = f.panel(panel::Message);

        // The same start on a tiny page: the fixed cost of a crawl and a fetch.
        box->setEditText(srv.url("/tiny.html"));
        QElapsedTimer t2;
        t2.start();
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        while (f.panel(panel::Message) != msg::LinksFound + u'0' && t2.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        const qint64 tiny = t2.elapsed();

        std::printf("round %d: %lld ms (%.1f ms CPU) for %d rows (%s); a tiny page: %lld ms\n", round + 1,
            static_cast<long long>(ms), cpu, rows, qPrintable(text), static_cast<long long>(tiny));
        if (best < 0 || ms < best)
            best = ms;
        if (bestCpu < 0 || cpu < bestCpu)
            bestCpu = cpu;
    }
    std::printf("best: %lld ms (%.1f ms CPU), Enter to the final text on a 1 MB page of 10,000 anchors\n",
        static_cast<long long>(best), bestCpu);
    return 0;
}
