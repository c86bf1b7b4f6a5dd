#include "app/storing.h"
#include "base/failreason.h"
#include "collector/attemptfile.h"
#include "collector/attemptsidecar.h"
#include "collector/bodywriter.h"
#include "collector/localfault.h"
#include "collector/progress.h"

#include "files.h"
#include "filesizelimit.h"
#include "storingrun.h"
#include "testserver.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <optional>

using namespace qb;
using namespace qb::collector;
using test::TestServer;

namespace {

constexpr qint64 kKiB = 1024;

// Every file below root, relative to it, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDir dir(root);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& n : names)
        out.insert(n, test::readFile(dir.filePath(n)));
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        for (auto [name, bytes] : filesBelow(dir.filePath(sub)).asKeyValueRange())
            out.insert(sub + u'/' + name, bytes);
    return out;
}

// Piece i of a body: its own bytes, of a size that varies from one byte to
// more than a socket's block.
QByteArray pieceOf(int file, int i)
{
    static constexpr qint64 kSizes[] = { 1, 700 * kKiB, 3, 64 * kKiB, 512 * kKiB, 17, 1000 * kKiB };
    const qint64 size = kSizes[static_cast<std::size_t>(i) % std::size(kSizes)];
    return TestServer::pattern(qint64(file) * 7919 + i * 104729, size);
}

struct Rig {
    Rig() { s.str.storeFolder = dir.path() + u'/'; }
    QString url(const QString& name) const { return QStringLiteral("http://h.test/") + name; }
    QString target(const QString& name) const { return dir.path() + QStringLiteral("/h.test/") + name; }
    AttemptFile attempt(BodyWriters& writers, const QString& name, bool keepable = false) const
    {
        AttemptFile a;
        a.writers = &writers;
        a.targetPath = target(name);
        a.keepable = keepable;
        if (keepable)
            a.info = PartInfo { url(name), "\"v1\"", -1 };
        return a;
    }
    QTemporaryDir dir;
    Shared s;
};

} // namespace

// The body writers: each file's bytes land whole and in order, a write that
// fails on a writer's thread is told as the window's own would be, and an
// attempt that ends leaves no thread writing to what it removes.
class TestBodyWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytesLandInOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("held"); // no thread writes: the window's side writes at the end
        QTest::newRow("one thread") << 1 << false;
        QTest::newRow("four threads") << 4 << false;
        QTest::newRow("threads held") << 2 << true;
    }
    // Three files fed piece by piece in turn, far past the backlog's bound.
    void bytesLandInOrder()
    {
        QFETCH(int, threads);
        QFETCH(bool, held);
        Rig rig;
        BodyWriters writers(threads);
        writers.hold(held);
        constexpr int kFiles = 3;
        constexpr int kPieces = 40;
        QList<AttemptFile> files;
        QList<QByteArray> expected(kFiles);
        for (int f = 0; f < kFiles; ++f)
            files.push_back(rig.attempt(writers, QStringLiteral("f%1.bin").arg(f), f == 1));
        for (int i = 0; i < kPieces; ++i)
            for (int f = 0; f < kFiles; ++f) {
                const QByteArray piece = pieceOf(f, i);
                expected[f] += piece;
                QCOMPARE(appendBody(rig.s, files[f], rig.url(QStringLiteral("f%1.bin").arg(f)), piece),
                    WriteFault::None);
                QCOMPARE(files[f].file->size(), expected[f].size());
            }
        for (int f = 0; f < kFiles; ++f)
            QCOMPARE(
                commitBody(rig.s, files[f], rig.url(QStringLiteral("f%1.bin").arg(f))), WriteFault::None);
        const QMap<QString, QByteArray> found = filesBelow(rig.dir.path());
        QCOMPARE(found.keys(), QStringList({ "h.test/f0.bin", "h.test/f1.bin", "h.test/f2.bin" }));
        for (int f = 0; f < kFiles; ++f)
            QVERIFY2(found.value(QStringLiteral("h.test/f%1.bin").arg(f)) == expected[f],
                qPrintable(QString::number(f)));
    }

    void writeFaultIsTold_data()
    {
        QTest::addColumn<bool>("keepable"); // a part with its sidecar, else a temporary
        QTest::addColumn<bool>("leave"); // the attempt is left (a stop), else it goes on to its end
        QTest::newRow("temporary, at its end") << false << false;
        QTest::newRow("part, at its end") << true << false;
        QTest::newRow("part, left") << true << true;
    }
    // A disk that fills while a writer's thread writes: the fault comes back
    // with its error number and names the disk as full, and nothing of the
    // body stays, neither a part to resume nor its sidecar.
    void writeFaultIsTold()
    {
        QFETCH(bool, keepable);
        QFETCH(bool, leave);
        Rig rig;
        WriteFault fault = WriteFault::None;
        AttemptFile a;
        {
            BodyWriters writers(2);
            a = rig.attempt(writers, QStringLiteral("big.bin"), keepable);
            const test::FileSizeLimit full(256 * kKiB);
            for (int i = 0; i < 16 && fault == WriteFault::None; ++i)
                fault = appendBody(rig.s, a, rig.url(QStringLiteral("big.bin")), pieceOf(0, 4));
            if (leave) {
                leaveBody(a);
            } else {
                if (fault == WriteFault::None)
                    fault = commitBody(rig.s, a, rig.url(QStringLiteral("big.bin")));
                else
                    discardBody(a);
            }
        }
        if (!leave) {
            QCOMPARE(fault, WriteFault::CannotWrite);
            QCOMPARE(a.faultErrno, EFBIG);
            const FailReason why = localFaultOf(fault, a.faultErrno, a.targetPath, rig.url("big.bin"));
            QCOMPARE(why, FailReason::of(FailKind::DiskFull, rig.dir.path() + "/h.test/"));
        }
        QVERIFY(!a.file);
        QCOMPARE(filesBelow(rig.dir.path()).keys(), QStringList());
    }

    void stopWhileQueued_data()
    {
        QTest::addColumn<bool>("keepable");
        QTest::addColumn<bool>("discard"); // the body is of no use (else the attempt is only left)
        QTest::addColumn<QStringList>("left");
        QTest::newRow("temporary, left") << false << false << QStringList();
        QTest::newRow("part, thrown away") << true << true << QStringList();
        QTest::newRow("part, left") << true << false
                                    << QStringList({ "h.test/.s.bin.part", "h.test/.s.bin.resume" });
    }
    // The writers stall with a body queued; the attempt ends. Nothing of a
    // temporary stays and no byte lands after; a part that can be resumed
    // holds every byte handed over.
    void stopWhileQueued()
    {
        QFETCH(bool, keepable);
        QFETCH(bool, discard);
        QFETCH(QStringList, left);
        Rig rig;
        QByteArray body;
        {
            BodyWriters writers(2);
            writers.hold(true);
            AttemptFile a = rig.attempt(writers, QStringLiteral("s.bin"), keepable);
            // Past the mark a reader pauses at, whatever the first piece written on the spot.
            for (int i = 0; body.size() < kPauseBacklogBytes + 1024 * kKiB; ++i) {
                body += pieceOf(1, i);
                QCOMPARE(
                    appendBody(rig.s, a, rig.url(QStringLiteral("s.bin")), pieceOf(1, i)), WriteFault::None);
            }
            QVERIFY(pauseReading(a, [] {})); // more than a reader may run ahead by
            if (discard)
                discardBody(a);
            else
                leaveBody(a);
            QVERIFY(!a.file);
            writers.hold(false);
        } // the threads are gone: whatever they would still write has landed
        const QMap<QString, QByteArray> found = filesBelow(rig.dir.path());
        QCOMPARE(found.keys(), left);
        if (!left.isEmpty()) {
            QVERIFY(found.value("h.test/.s.bin.part") == body);
            const std::optional<PartInfo> info = readSidecar(rig.dir.path() + "/h.test/.s.bin.resume");
            QVERIFY(info);
            QCOMPARE(info->url, rig.url("s.bin"));
        }
    }

    // A paused reader is resumed on its own thread once the writers catch up,
    // and not at all when its attempt has ended first.
    void pausedReaderResumes()
    {
        Rig rig;
        BodyWriters writers(2);
        writers.hold(true);
        AttemptFile a = rig.attempt(writers, QStringLiteral("p.bin"));
        AttemptFile gone = rig.attempt(writers, QStringLiteral("q.bin"));
        for (int i = 0; a.file == nullptr || a.file->size() < kPauseBacklogBytes + 1024 * kKiB; ++i) {
            QCOMPARE(appendBody(rig.s, a, rig.url(QStringLiteral("p.bin")), pieceOf(2, i)), WriteFault::None);
            QCOMPARE(
                appendBody(rig.s, gone, rig.url(QStringLiteral("q.bin")), pieceOf(2, i)), WriteFault::None);
        }
        QThread* resumedOn = nullptr;
        int goneResumed = 0;
        QVERIFY(pauseReading(a, [&resumedOn] { resumedOn = QThread::currentThread(); }));
        QVERIFY(pauseReading(gone, [&goneResumed] { ++goneResumed; }));
        discardBody(gone);
        writers.hold(false);
        QTRY_VERIFY(resumedOn);
        QCOMPARE(resumedOn, QThread::currentThread());
        QVERIFY(!pauseReading(a, [] {}));
        QCOMPARE(goneResumed, 0);
        QCOMPARE(commitBody(rig.s, a, rig.url(QStringLiteral("p.bin"))), WriteFault::None);
        QCOMPARE(filesBelow(rig.dir.path()).keys(), QStringList({ "h.test/p.bin" }));
    }

    // A disk that fills on a writer's thread while the server is slow with
    // the rest of the body: the file is given up at once as the disk's fault,
    // not left to wait for bytes that would only fail again.
    void fullDiskWhileTheServerWaits()
    {
        const QString url = QStringLiteral("http://h.test/big.jpg");
        test::StoringRun run({ url }, 1);
        beginStoring(run.w.house);
        test::FakeWire& so = run.w.wire(0);
        const test::FileSizeLimit full(256 * kKiB);
        so.onConnected();
        so.deliver(
            "HTTP/1.1 200 OK\r\nContent-Length: 4194304\r\n\r\n" + TestServer::pattern(0, 1024 * kKiB));
        QTRY_COMPARE(collector::tally(run.w.collector).failed, 1);
        QCOMPARE(collector::failReasonOf(run.w.collector, url),
            FailReason::of(FailKind::DiskFull, run.dir.path() + "/h.test/"));
        QCOMPARE(filesBelow(run.dir.path()).keys(), QStringList());
    }

    // A body far larger than the writers may hold back arrives at once while
    // they stall: the transfer stops reading (the socket keeps the rest), and
    // once they go on it reads on by itself and stores the file whole.
    void transferWaitsForTheDisk()
    {
        test::StoringRun run({ QStringLiteral("http://h.test/big.jpg") }, 1);
        const QByteArray body = TestServer::pattern(0, 12 * 1024 * kKiB);
        BodyWriters::shared().hold(true);
        beginStoring(run.w.house);
        run.serve(0, body);
        const qsizetype unread = run.w.wire(0).unread();
        BodyWriters::shared().hold(false);
        QVERIFY2(unread > body.size() / 2, qPrintable(QString::number(unread)));
        QTRY_COMPARE(collector::tally(run.w.collector).stored, 1);
        QCOMPARE(run.w.wire(0).unread(), 0);
        QVERIFY(test::readFile(run.dir.path() + "/h.test/big.jpg") == body);
    }
};

QTEST_GUILESS_MAIN(TestBodyWriter)
#include "tst_bodywriter.moc"
