// SIGINT and SIGTERM reach the program as events of its loop, never inside
// the handler, and get their default action back when nobody listens.

#include "platform/quitsignals.h"

#include <QtTest>

#include <csignal>

using namespace qb;

class TstQuitSignals : public QObject {
    Q_OBJECT
private slots:
    void signalArrivesOnTheLoop_data();
    void signalArrivesOnTheLoop();
};

void TstQuitSignals::signalArrivesOnTheLoop_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TstQuitSignals::signalArrivesOnTheLoop()
{
    QFETCH(int, signo);
    QList<int> got;
    {
        const QuitSignals quit([&got](int s) { got << s; });
        QCOMPARE(std::raise(signo), 0);
        QVERIFY(got.isEmpty()); // not from inside the handler
        QTRY_COMPARE(got, QList<int> { signo });
    }
    struct sigaction now { };
    QCOMPARE(sigaction(signo, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_DFL);
}

QTEST_GUILESS_MAIN(TstQuitSignals)
#include "tst_quitsignals.moc"
