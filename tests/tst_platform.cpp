// The Qt timer, the per-user store, whole-file writes and the console's lines.

#include "platform/console/consoleout.h"
#include "platform/qttimer.h"
#include "platform/qtuserstore.h"
#include "platform/readonce.h"
#include "platform/wholefile.h"

#include "filesizelimit.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace qb;

namespace {

// Waits until a plain timer of ms has fired. Timers fire in the order they
// fall due, so one that was due earlier and has not ticked by then never will.
bool passed(int ms)
{
    bool fired = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, 5000 + ms);
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One arming gives one tick, however long one waits; a handler that
    // re-arms gets the next one.
    void oneArmingOneTick()
    {
        QtTimer t;
        int ticks = 0;
        t.onTick = [&] { ++ticks; };
        arm(t, 10);
        QVERIFY(t.isEnabled());
        QTRY_COMPARE(ticks, 1);
        QVERIFY(passed(60));
        QCOMPARE(ticks, 1);
        QVERIFY(!t.isEnabled());

        t.onTick = [&] {
            disarm(t);
            if (++ticks < 4)
                arm(t, 5);
        };
        arm(t, 5);
        QTRY_COMPARE(ticks, 4);
        QVERIFY(passed(40));
        QCOMPARE(ticks, 4);
    }

    void disabledOrZeroNeverTicks_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("disableAfter");
        QTest::newRow("interval 0") << 0 << false;
        QTest::newRow("disabled before its time") << 20 << true;
    }
    void disabledOrZeroNeverTicks()
    {
        QFETCH(int, interval);
        QFETCH(bool, disableAfter);
        QtTimer t;
        int ticks = 0;
        t.onTick = [&] { ++ticks; };
        arm(t, interval);
        QCOMPARE(t.interval(), interval);
        if (disableAfter)
            disarm(t);
        QVERIFY(passed(80));
        QCOMPARE(ticks, 0);
    }

    // Re-arming restarts the wait: a watchdog that keeps being restarted
    // never fires.
    void rearmingRestartsTheWait()
    {
        QtTimer t;
        int ticks = 0;
        t.onTick = [&] { ++ticks; };
        // Re-armed from a 20 ms timer: however late the loop runs, the
        // re-arming tick falls due before the 60 ms wait it restarts.
        int rearms = 0;
        int ticksBeforeRearm = 0;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            ticksBeforeRearm += ticks;
            arm(t, 60);
            if (++rearms == 6)
                pace.stop();
        });
        arm(t, 60);
        pace.start(20);
        QTRY_COMPARE(ticks, 1);
        QCOMPARE(rearms, 6);
        QCOMPARE(ticksBeforeRearm, 0);
    }

    void storeRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("store.ini");
        {
            QtUserStore store(path);
            QCOMPARE(store.value("MainLeft", "1000"), QStringLiteral("1000"));
            store.setValue("MainLeft", "1234.5");
            store.setValue("Caption", QStringLiteral(u"日本語, ok"));
        }
        QtUserStore again(path);
        QCOMPARE(again.value("MainLeft", "1000"), QStringLiteral("1234.5"));
        QCOMPARE(again.value("Caption", {}), QStringLiteral(u"日本語, ok"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("[Settings]"));
    }

    // A hand-edited or damaged file never breaks the reads.
    void storeSurvivesBadFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("store.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xff\xfe garbage\n[Settings\nMainTop=1,2,3\n[Settings]\nMainWidth=a, b\n=\n\0\0\0", 60);
        f.close();
        QtUserStore store(path);
        QCOMPARE(store.value("MainWidth", "x"), QStringLiteral("a,b"));
        QCOMPARE(store.value("MainHeight", "6945"), QStringLiteral("6945"));
        store.setValue("MainHeight", "7000");
        QCOMPARE(QtUserStore(path).value("MainHeight", {}), QStringLiteral("7000"));
    }

    // A disk that fills up in the middle of a write: a short write is caught
    // whether the bytes fit the write buffer or not, and the old file stays.
    void wholeFileOnFullDisk_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("within the buffer") << 1000;
        QTest::newRow("beyond the buffer") << 100000;
    }
    void wholeFileOnFullDisk()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath("f");
        QVERIFY(writeWholeFile(path, "old"));
        QString error;
        {
            const test::FileSizeLimit full(200);
            QVERIFY(!writeWholeFile(path, QByteArray(size, 'n'), &error));
            QVERIFY(writeWholeFile(path, QByteArray(150, 's'))); // what fits still goes
            QVERIFY(!writeWholeFile(path, QByteArray(size, 'n')));
        }
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EFBIG))); // the system's reason
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(150, 's'));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "f" });
    }

    // A file read once: its bytes as they are, still the same after parts of
    // them were handed back (read again from the file); a file that is not
    // there, empty, or no plain file reads as nothing.
    void readOnceFile()
    {
        QTemporaryDir dir;
        QByteArray bytes;
        for (int i = 0; i < 100000; ++i)
            bytes += QByteArray::number(i) + ' ';
        const QString path = dir.filePath("page");
        QVERIFY(writeWholeFile(path, bytes));
        ReadOnceFile f(path);
        QCOMPARE(f.bytes(), bytes);
        f.release(0, 100000);
        f.release(-5, bytes.size() + 9);
        f.release(7000, 3);
        QCOMPARE(f.bytes(), bytes);
        QVERIFY(writeWholeFile(dir.filePath("empty"), QByteArray()));
        for (const QString& none :
            { dir.filePath("missing"), dir.filePath("empty"), dir.path(), QString() }) {
            ReadOnceFile n(none);
            QVERIFY(n.bytes().isEmpty());
            n.release(0, 100);
        }
    }

    // On a terminal the bar is erased before each line and drawn again
    // under it, and not drawn again when it has not moved; elsewhere only
    // the lines go out.
    void consoleBarStaysUnderTheLines_data()
    {
        QTest::addColumn<bool>("withBar");
        QTest::addColumn<QByteArray>("written");
        const QByteArray bar = "[##########....................] 1/3";
        const QByteArray erase = "\r\x1b[K";
        QTest::newRow("terminal") << true
                                  << bar + erase + QByteArray("ページ a\n") + bar + erase + "[<=>"
                + QByteArray(27, '.') + ']' + erase + QByteArray("b\n");
        QTest::newRow("pipe") << false << QByteArray("ページ a\nb\n");
    }
    void consoleBarStaysUnderTheLines()
    {
        QFETCH(bool, withBar);
        QFETCH(QByteArray, written);
        std::FILE* f = std::tmpfile();
        QVERIFY(f);
        {
            ConsoleOut out(f, withBar);
            out.bar(1, 3);
            out.line(QStringLiteral(u"ページ a"));
            out.bar(1, 3);
            out.bar(0, 0);
            out.clearBar();
            out.line(QStringLiteral("b"));
        }
        std::rewind(f);
        QByteArray got(256, '\0');
        got.resize(static_cast<qsizetype>(std::fread(got.data(), 1, 256, f)));
        std::fclose(f);
        QCOMPARE(got, written);
    }

    // The bar's note (the bytes, the speed, the time left) follows its count,
    // is drawn again under each line, and goes with the bar.
    void consoleBarCarriesItsNote()
    {
        std::FILE* f = std::tmpfile();
        QVERIFY(f);
        {
            ConsoleOut out(f, true);
            out.bar(1, 3);
            out.barNote(QStringLiteral("3.9 KB"));
            out.barNote(QStringLiteral("3.9 KB"));
            out.line(QStringLiteral("a"));
            out.clearBar();
            out.bar(2, 3);
        }
        std::rewind(f);
        QByteArray got(512, '\0');
        got.resize(static_cast<qsizetype>(std::fread(got.data(), 1, 512, f)));
        std::fclose(f);
        const QByteArray bar = "[##########....................] 1/3";
        const QByteArray noted = bar + "  3.9 KB";
        const QByteArray erase = "\r\x1b[K";
        QCOMPARE(got,
            bar + erase + noted + erase + "a\n" + noted + erase + "[####################..........] 2/3");
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
