/*
 * Runs two table-driven tests, one over the HTTP date reader and one over the Retry-After reader.
 * Both functions take the current time as an argument instead of asking the clock, so a row fixes
 * its own now and gives the same result on any day. Qt Test calls parse_data and retryAfter_data
 * first, then runs parse and retryAfter once per row, and these fetch the columns by name.
 */
#include "collector/httpdate.h"

#include <QtTest>

#include <limits>

using namespace qb::collector;

namespace {

constexpr qint64 kNow2026 = 1780272000; // 2026-06-01 00:00:00 UTC
constexpr qint64 kNow2090 = 3799958400; // 2090-06-01 00:00:00 UTC
// Stands for "no date" in the seconds column. Neither 0 nor -1 would do, as both are real times
// around 1970, and year 1 already reaches -62135596800.
constexpr qint64 kNone = std::numeric_limits<qint64>::min();

} // namespace

class TestHttpDate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("seconds");
        // Takes seconds before now so that now can have a default, but streams now first, because
        // values must follow the order and types of the columns above.
        auto row = [](const char* name, const char* text, qint64 seconds, qint64 now = kNow2026) {
            QTest::newRow(name) << QByteArray(text) << now << seconds;
        };
        row("fixdate", "Sun, 06 Nov 1994 08:49:37 GMT", 784111777);
        row("fixdate the program once ignored", "Sun, 20 Dec 2026 18:00:00 GMT", 1797789600);
        row("RFC 850", "Sunday, 06-Nov-94 08:49:37 GMT", 784111777);
        row("asctime, one-digit day", "Sun Nov  6 08:49:37 1994", 784111777);
        row("asctime, two-digit day", "Thu Dec 24 00:00:00 2026", 1798070400);
        row("any case, spaces around", "  sun, 06 NOV 1994 08:49:37 gmt ", 784111777);
        row("a one-digit day", "Sun, 6 Nov 1994 08:49:37 GMT", 784111777);
        row("the day's name is not checked", "Mon, 06 Nov 1994 08:49:37 GMT", 784111777);
        row("leap day", "Thu, 29 Feb 2024 12:00:00 GMT", 1709208000);
        // Second 60 is accepted and runs into the next day: 1230768000 is 2009-01-01 00:00:00.
        row("leap second", "Wed, 31 Dec 2008 23:59:60 GMT", 1230768000);
        row("two digits: the past", "Friday, 31-Dec-99 23:59:59 GMT", 946684799);
        // Seen from June 2026, 76 reads as 2076, less than 50 years ahead. 2077 would be more than
        // 50 ahead, so the next row expects 1977.
        row("two digits: 50 years ahead at most", "Wednesday, 01-Jan-76 00:00:00 GMT", 3345062400);
        row("two digits: 49 years back", "Saturday, 01-Jan-77 00:00:00 GMT", 220924800);
        // The century follows now and is not fixed: seen from 2090, 01 means 2101, eleven years
        // ahead.
        row("two digits: into the next century", "Saturday, 01-Jan-01 00:00:00 GMT", 4133980800, kNow2090);
        row("year 1", "Mon, 01 Jan 0001 00:00:00 GMT", -62135596800);
        row("year 9999", "Fri, 31 Dec 9999 23:59:59 GMT", 253402300799);
        // The text doubles as the row name, so a failure shows its input. Several rows mix two
        // valid forms, such as a two-digit year in a fixdate or GMT after asctime, and must be
        // refused as a whole.
        for (const char* bad :
            { "", "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Nov 94 08:49:37 GMT",
                "Sun, 06 Nov 1994 08:49:37 GMT x", "Sun 06 Nov 1994 08:49:37 GMT",
                "Sunday, 06 Nov 1994 08:49:37 GMT", "Sun, 06-Nov-94 08:49:37 GMT",
                "Funday, 06-Nov-94 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
                "Sun, 06 Nov 1994 08:60:00 GMT", "Sun, 06 Nov 1994 8:49:37 GMT",
                "Thu, 29 Feb 2023 12:00:00 GMT", "Sat, 31 Jun 2026 00:00:00 GMT",
                "Sun, 00 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 19945 08:49:37 GMT",
                "Sun Nov  6 08:49:37 1994 GMT", "Sun, 06 Xyz 1994 08:49:37 GMT", "1994-11-06T08:49:37Z" })
            row(bad, bad, kNone);
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, now);
        QFETCH(qint64, seconds);
        const std::optional<qint64> got = parseHttpDate(text, now);
        // An empty result turns into kNone, so one comparison serves both readable and unreadable
        // dates.
        QCOMPARE(got.value_or(kNone), seconds);
    }

    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("seconds");
        const QByteArray at = "Sun, 20 Dec 2026 18:00:00 GMT";
        const qint64 atSec = 1797789600;
        QTest::newRow("delay") << QByteArray("120") << QByteArray() << kNow2026 << 120;
        QTest::newRow("no delay") << QByteArray("0") << QByteArray() << kNow2026 << 0;
        QTest::newRow("leading zeros") << QByteArray("0000000001") << QByteArray() << kNow2026 << 1;
        // Thirteen digits, yet the value is 0: a long text alone must not count as overflow.
        QTest::newRow("zeros only") << QByteArray("0000000000000") << QByteArray() << kNow2026 << 0;
        // The value does not fit an int, so the result stops at 2147483647 instead of wrapping.
        QTest::newRow("a huge delay")
            << QByteArray("99999999999") << QByteArray() << kNow2026 << std::numeric_limits<int>::max();
        // The server's own Date decides, however wrong our clock is.
        QTest::newRow("date less the response's Date")
            << at << QByteArray("Sun, 20 Dec 2026 17:59:30 GMT") << qint64(0) << 30;
        QTest::newRow("date less now, without Date") << at << QByteArray() << atSec - 45 << 45;
        QTest::newRow("date less now, Date unreadable") << at << QByteArray("yesterday") << atSec - 45 << 45;
        // Ten seconds late gives 0, not -10, which keeps -1 free to mean that no wait could be
        // read.
        QTest::newRow("a date passed") << at << QByteArray() << atSec + 10 << 0;
        QTest::newRow("an old form") << QByteArray("Sunday, 20-Dec-26 18:00:00 GMT") << QByteArray()
                                     << atSec - 5 << 5;
        QTest::newRow("neither") << QByteArray("soon") << QByteArray() << kNow2026 << -1;
        QTest::newRow("negative") << QByteArray("-5") << QByteArray() << kNow2026 << -1;
        QTest::newRow("empty") << QByteArray() << QByteArray() << kNow2026 << -1;
    }
    void retryAfter()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, date);
        QFETCH(qint64, now);
        QFETCH(int, seconds);
        QCOMPARE(retryAfterSeconds(value, date, now), seconds);
    }
};

QTEST_GUILESS_MAIN(TestHttpDate)
#include "tst_httpdate.moc"
