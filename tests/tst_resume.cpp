// Cut transfers going on from their kept part files, over the real sockets
// against a loopback server: what each request asks for, what lands on disk,
// and which part files stay behind (only those a later attempt can resume).

#include "app/storing.h"
#include "base/failreason.h"
#include "base/vocab.h"
#include "collector/attemptend.h"
#include "compress.h"
#include "crawler/crawlcontrol.h"
#include "realstore.h"
#include "testserver.h"
#include "views/storedfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using qb::test::TestServer;
using Reply = TestServer::Reply;

namespace {

const QByteArray kData = test::bytesOf(300000, 7);
constexpr qsizetype kCut = 100000;
const QByteArray kTag = "ETag: \"v1\"\r\n";

QByteArray head(int code, const QByteArray& lines)
{
    return "HTTP/1.1 " + QByteArray::number(code) + (code == 206 ? " Partial Content" : " OK") + "\r\n"
        + lines + "\r\n";
}

// A 200 for body that stops after `cut` bytes: the server closes, or (stall) holds the connection.
Reply cut200(
    const QByteArray& extra, qsizetype cut = kCut, const QByteArray& body = kData, bool stall = false)
{
    Reply r;
    r.raw = head(200, "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extra) + body.left(cut);
    r.closeAfter = !stall;
    return r;
}

Reply whole200(const QByteArray& body, const QByteArray& extra = {})
{
    return TestServer::raw(
        head(200, "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extra) + body);
}

// The bytes from `from` to the end; the Content-Range may say another start or total.
Reply part206(qsizetype from, const QByteArray& extra = kTag, qsizetype saidFrom = -1,
    qsizetype saidTotal = -1, qsizetype cut = -1)
{
    const QByteArray rest = kData.mid(from);
    const QByteArray range = "Content-Range: bytes " + QByteArray::number(saidFrom < 0 ? from : saidFrom)
        + "-" + QByteArray::number(kData.size() - 1) + "/"
        + QByteArray::number(saidTotal < 0 ? kData.size() : saidTotal) + "\r\n";
    Reply r;
    r.raw = head(206, "Content-Length: " + QByteArray::number(rest.size()) + "\r\n" + range + extra)
        + (cut < 0 ? rest : rest.left(cut));
    return r;
}

// The value of a header line in a request head; null when absent.
QByteArray headerOf(const QByteArray& request, const QByteArray& name)
{
    for (const QByteArray& line : request.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ":"))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

struct Case {
    QList<Reply> replies; // one per request; the last repeats
    QList<QByteArray> ranges; // the Range each request must carry; empty: none
    QByteArray ifRange; // what every request with a Range must carry as If-Range
    QByteArray stored; // what ends on disk under the name; null: nothing
    int retry = 2;
};

// A storing run of the listed paths into its own folder, against one server.
struct Rig {
    QTemporaryDir tmp;
    TestServer server;
    test::RealStore store;
    QString folder;

    explicit Rig(int retry = 2)
    {
        folder = tmp.path() + "/store";
        QDir().mkpath(folder);
        server.listen();
        Shared& s = store.w.s;
        store.w.timing.retryPauseMs = 10;
        store.w.timing.retryPauseCapMs = 20;
        s.opt.retry = retry;
        s.str.storeFolder = folder;
        s.str.siteBase = server.url("/");
    }
    void list(const QList<QByteArray>& paths)
    {
        for (const QByteArray& p : paths)
            store.w.addRow(server.url(QString::fromLatin1(p)), QString::fromLatin1(p));
    }
    void serve(const QByteArray& path, const QList<Reply>& replies)
    {
        auto n = std::make_shared<int>(0);
        server.route(path, [replies, n](const QByteArray&) {
            return replies[std::min<qsizetype>((*n)++, replies.size() - 1)];
        });
    }
    bool run()
    {
        beginStoring(store.w.house);
        return QTest::qWaitFor(
            [this] { return store.w.status.text(panel::Message).endsWith(u"個の取得を完了しました"); },
            30000);
    }
    QList<QByteArray> requestsFor(const QByteArray& path) const
    {
        QList<QByteArray> out;
        for (const QByteArray& r : server.requests())
            if (r.startsWith("GET " + path + " "))
                out << r;
        return out;
    }
    QMap<QString, QByteArray> files() const { return test::filesBelow(folder); }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray sidecar(const QString& url, qsizetype total)
{
    return "quillbarrow-part 1\nurl " + url.toUtf8() + "\nvalidator \"v1\"\ntotal "
        + QByteArray::number(total) + "\n";
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestResume : public QObject {
    Q_OBJECT
private slots:
    void resumed_data();
    void resumed();
    void keptOverStopAndClose_data();
    void keptOverStopAndClose();
    void largePartDescribedAsItBegins();
    void unresumablePartsCleared();
};

void TestResume::resumed_data()
{
    QTest::addColumn<Case>("c");
    const QByteArray ranged = "bytes=" + QByteArray::number(kCut) + "-";
    const QByteArray other = test::bytesOf(250000, 8);
    const QByteArray modified
        = "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nDate: Mon, 07 Nov 1994 08:49:37 GMT\r\n";
    QTest::newRow("cut, then the rest appended")
        << Case { { cut200(kTag), part206(kCut) }, { {}, ranged }, "\"v1\"", kData };
    QTest::newRow("a strong Last-Modified when there is no ETag")
        << Case { { cut200(modified), part206(kCut, modified) }, { {}, ranged },
               "Sun, 06 Nov 1994 08:49:37 GMT", kData };
    QTest::newRow("cut twice, resumed twice")
        << Case { { cut200(kTag), part206(kCut, kTag, -1, -1, 50000), part206(kCut + 50000) },
               { {}, ranged, "bytes=" + QByteArray::number(kCut + 50000) + "-" }, "\"v1\"", kData };
    QTest::newRow("a 200 to the ranged request starts over")
        << Case { { cut200(kTag), whole200(other, "ETag: \"v2\"\r\n") }, { {}, ranged }, "\"v1\"", other };
    // The answers that do not fit drop the part and ask for the whole file
    // at once, as the file's next attempt: two retries are needed.
    QTest::newRow("a 206 from another byte starts over")
        << Case { { cut200(kTag), part206(kCut, kTag, kCut - 10), whole200(kData) }, { {}, ranged, {} },
               "\"v1\"", kData, 2 };
    QTest::newRow("a 206 of another total starts over")
        << Case { { cut200(kTag), part206(kCut, kTag, -1, kData.size() + 1), whole200(kData) },
               { {}, ranged, {} }, "\"v1\"", kData, 2 };
    QTest::newRow("a coded 206 starts over")
        << Case { { cut200(kTag), part206(kCut, kTag + "Content-Encoding: gzip\r\n"), whole200(kData) },
               { {}, ranged, {} }, "\"v1\"", kData, 2 };
    QTest::newRow("416 starts over") << Case { { cut200(kTag), TestServer::status(416), whole200(kData) },
        { {}, ranged, {} }, "\"v1\"", kData, 2 };
    // Nothing that names the version: the cut bytes are not kept.
    QTest::newRow("weak ETag: from byte 0")
        << Case { { cut200("ETag: W/\"v1\"\r\n"), whole200(kData) }, { {}, {} }, {}, kData };
    QTest::newRow("no validator: from byte 0")
        << Case { { cut200({}), whole200(kData) }, { {}, {} }, {}, kData };
    QTest::newRow("a Last-Modified as late as the Date: from byte 0") << Case {
        { cut200("Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n"),
            whole200(kData) },
        { {}, {} }, {}, kData
    };
    // A coded body's bytes are not the file's: no range of them is asked for.
    QTest::newRow("a cut coded body is not kept") << Case {
        { cut200(kTag + "Content-Encoding: gzip\r\n", 1000, test::gzipped(kData)), whole200(kData) },
        { {}, {} }, {}, kData
    };
    QTest::newRow("given up: the part stays for the next run")
        << Case { { cut200(kTag) }, { {}, ranged, ranged }, "\"v1\"", QByteArray(), 2 };
}

void TestResume::resumed()
{
    QFETCH(Case, c);
    Rig rig(c.retry);
    rig.serve("/r/f.bin", c.replies);
    rig.list({ "/r/f.bin" });
    QVERIFY(rig.run());

    const QList<QByteArray> asked = rig.requestsFor("/r/f.bin");
    QCOMPARE(asked.size(), c.ranges.size());
    for (qsizetype i = 0; i < asked.size(); ++i) {
        QCOMPARE(headerOf(asked[i], "Range"), c.ranges[i]);
        QCOMPARE(headerOf(asked[i], "If-Range"), c.ranges[i].isEmpty() ? QByteArray() : c.ifRange);
    }
    const QMap<QString, QByteArray> files = rig.files();
    if (c.stored.isNull()) {
        // Given up after its retries: what it kept stays for the next run, and nothing else.
        QCOMPARE(files.keys(), QStringList({ "r/.f.bin.part", "r/.f.bin.resume" }));
        QCOMPARE(files.value("r/.f.bin.part"), kData.left(kCut));
        return;
    }
    QCOMPARE(files.keys(), QStringList({ "r/f.bin" }));
    QCOMPARE(test::sha(files.value("r/f.bin")), test::sha(c.stored));
}

void TestResume::keptOverStopAndClose_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("Stop") << false;
    QTest::newRow("close") << true;
}

// A file that names its version keeps its part over Stop and the window's
// close (a quit signal's path too); one that does not leaves nothing.
void TestResume::keptOverStopAndClose()
{
    QFETCH(bool, close);
    Rig rig;
    rig.serve("/k/keep.bin", { cut200(kTag, kCut, kData, true), part206(kCut) });
    rig.serve("/k/lose.bin", { cut200({}, kCut, kData, true), whole200(kData) });
    rig.list({ "/k/keep.bin", "/k/lose.bin" });
    beginStoring(rig.store.w.house);
    // Both bodies are cut and held open by the server.
    const auto bothCut = [&rig] {
        const QMap<QString, QByteArray> files = rig.files();
        return files.size() == 2 && files.value("k/.keep.bin.part").size() == kCut
            && files.last().size() == kCut;
    };
    QTRY_VERIFY_WITH_TIMEOUT(bothCut(), 10000);
    if (close)
        collector::abandonAllTransfers(rig.store.w.collector);
    else
        crawler::stopCrawl(rig.store.w.crawler);
    rig.store.w.drain();
    QCOMPARE(rig.files().keys(), QStringList({ "k/.keep.bin.part", "k/.keep.bin.resume" }));
    if (!close) {
        // Stopped, not failed: the rows say what is kept and that the next run goes on from there.
        test::World& w = rig.store.w;
        QCOMPARE(w.list.rowIcon(1), RowIcon::Stopped);
        QCOMPARE(w.list.rowIcon(2), RowIcon::Stopped);
        const QString keep = views::rowTip(w.views, w.list.idAt(1)).text;
        QVERIFY2(keep.endsWith(QStringLiteral(u"\n停止しました： ") + bytesText(kCut)
                     + QStringLiteral(u"を残してあり、次の格納はその続きから取得します")),
            qPrintable(keep));
        const QString lose = views::rowTip(w.views, w.list.idAt(2)).text;
        QVERIFY2(lose.endsWith(QStringLiteral(u"\n停止しました： 次の格納で最初から取得します")),
            qPrintable(lose));
        QVERIFY(!lose.contains(QStringLiteral(u"取得できませんでした")));
    }

    QVERIFY(rig.run());
    QCOMPARE(rig.files().keys(), QStringList({ "k/keep.bin", "k/lose.bin" }));
    QCOMPARE(test::sha(rig.files().value("k/keep.bin")), test::sha(kData));
    QCOMPARE(test::sha(rig.files().value("k/lose.bin")), test::sha(kData));
    QCOMPARE(headerOf(rig.requestsFor("/k/keep.bin").value(1), "Range"),
        "bytes=" + QByteArray::number(kCut) + "-");
    QCOMPARE(headerOf(rig.requestsFor("/k/lose.bin").value(1), "Range"), QByteArray());
}

// A long transfer's part outlives a crash: its sidecar is there while it runs.
void TestResume::largePartDescribedAsItBegins()
{
    Rig rig;
    const QByteArray big = test::bytesOf(9 * 1024 * 1024, 9);
    rig.serve("/l/big.bin", { cut200(kTag, kCut, big, true) });
    rig.list({ "/l/big.bin" });
    beginStoring(rig.store.w.house);
    QTRY_VERIFY_WITH_TIMEOUT(rig.files().value("l/.big.bin.part").size() == kCut, 10000);
    QVERIFY(rig.files().contains("l/.big.bin.resume"));
    collector::abandonAllTransfers(rig.store.w.collector);
}

// A run clears the folders it stores into of the part files it wrote that no
// attempt can go on from, and of the leftovers of the files it stores; it
// never appends to one. Hidden files of other programs stay.
void TestResume::unresumablePartsCleared()
{
    Rig rig;
    const QString dir = rig.folder + "/c/";
    writeFile(dir + ".f.bin.part", QByteArray(5000, 'x')); // no sidecar, but f.bin is stored
    writeFile(dir + ".g.bin.part", QByteArray(5000, 'x'));
    writeFile(
        dir + ".g.bin.resume", sidecar(rig.server.url("/c/elsewhere.bin"), kData.size())); // another URL
    writeFile(dir + ".old.bin.part", QByteArray(5000, 'x'));
    writeFile(dir + ".old.bin.resume", sidecar(rig.server.url("/c/old.bin"), kData.size()));
    QFile old(dir + ".old.bin.part");
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
    old.close();
    writeFile(dir + ".gone.bin.resume", sidecar(rig.server.url("/c/gone.bin"), kData.size())); // no part
    writeFile(dir + ".h.bin.1f2e3d.part", QByteArray(10, 'x')); // an attempt's private file
    writeFile(dir + ".later.bin.part", kData.left(kCut)); // resumable: a later run's
    writeFile(dir + ".later.bin.resume", sidecar(rig.server.url("/c/later.bin"), kData.size()));
    writeFile(dir + "plain.part", "a file of the site's own");
    // Not this program's: no sidecar of ours, and no file of the run has their names.
    writeFile(dir + ".x.part", "a foreign part");
    writeFile(dir + ".notes.part", "the user's notes");
    writeFile(dir + ".session.resume", "the user's session");
    writeFile(dir + ".y.bin.part", QByteArray(5000, 'y'));
    writeFile(dir + ".y.bin.resume", "another program's sidecar\n");
    writeFile(dir + ".z.bin.0abc.part", "not a private file of ours: z.bin is not stored");

    for (const QByteArray& p : { QByteArray("/c/f.bin"), QByteArray("/c/g.bin"), QByteArray("/c/h.bin") })
        rig.serve(p, { whole200(kData) });
    rig.list({ "/c/f.bin", "/c/g.bin", "/c/h.bin" });
    QVERIFY(rig.run());
    for (const QByteArray& p : { QByteArray("/c/f.bin"), QByteArray("/c/g.bin"), QByteArray("/c/h.bin") })
        QCOMPARE(headerOf(rig.requestsFor(p).value(0), "Range"), QByteArray());
    const QMap<QString, QByteArray> files = rig.files();
    QCOMPARE(files.keys(),
        QStringList({ "c/.later.bin.part", "c/.later.bin.resume", "c/.notes.part", "c/.session.resume",
            "c/.x.part", "c/.y.bin.part", "c/.y.bin.resume", "c/.z.bin.0abc.part", "c/f.bin", "c/g.bin",
            "c/h.bin", "c/plain.part" }));
    QCOMPARE(test::sha(files.value("c/f.bin")), test::sha(kData));
    QCOMPARE(files.value("c/.notes.part"), QByteArray("the user's notes"));
    QCOMPARE(files.value("c/.y.bin.part"), QByteArray(5000, 'y'));
}

QTEST_GUILESS_MAIN(TestResume)
#include "tst_resume.moc"
