// What a file's answer head says: its verdict, the size its body must have,
// the wait a busy server asks for, and the range a part continues at.
#include "collector/answer.h"

#include <QTest>

using namespace qb;
using namespace qb::collector;

Q_DECLARE_METATYPE(qb::collector::Verdict)
Q_DECLARE_METATYPE(qb::collector::BodyCheck)

using Fields = QList<std::pair<QByteArray, QByteArray>>;
Q_DECLARE_METATYPE(Fields)

namespace {

// Sun, 20 Dec 2026 17:59:30 GMT
constexpr qint64 kNow = 1797789570;

} // namespace

class TestAnswer : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<qint64>("length"); // the body's size the head announces
        const Fields none;
        QTest::newRow("200 with a length")
            << 200 << Fields { { "Content-Length", "5" } } << Verdict::ReadOn << qint64(5);
        QTest::newRow("200, the length sent twice alike")
            << 200 << Fields { { "Content-Length", "5, 5" } } << Verdict::ReadOn << qint64(5);
        QTest::newRow("200, two lengths that differ")
            << 200 << Fields { { "Content-Length", "5, 6" } } << Verdict::Fail << qint64(-1);
        QTest::newRow("200 chunked: no length")
            << 200 << Fields { { "Content-Length", "5" }, { "Transfer-Encoding", "chunked" } }
            << Verdict::ReadOn << qint64(-1);
        QTest::newRow("204: empty") << 204 << none << Verdict::ReadOn << qint64(0);
        QTest::newRow("206 of its range")
            << 206 << Fields { { "Content-Range", "bytes 10-19/30" } } << Verdict::ReadOn << qint64(10);
        QTest::newRow("206 whose length is not its range")
            << 206 << Fields { { "Content-Range", "bytes 10-19/30" }, { "Content-Length", "11" } }
            << Verdict::Fail << qint64(-1);
        QTest::newRow("206 without a range") << 206 << none << Verdict::Fail << qint64(-1);
        QTest::newRow("302 with a Location")
            << 302 << Fields { { "Location", "/x.jpg" } } << Verdict::Redirect << qint64(-1);
        QTest::newRow("304 without one") << 304 << none << Verdict::Fail << qint64(-1);
        QTest::newRow("404") << 404 << none << Verdict::GiveUp << qint64(-1);
        QTest::newRow("408 is worth a retry") << 408 << none << Verdict::Fail << qint64(-1);
        QTest::newRow("429 is worth a retry") << 429 << none << Verdict::Fail << qint64(-1);
        QTest::newRow("500") << 500 << none << Verdict::Fail << qint64(-1);
        QTest::newRow("no status") << 0 << none << Verdict::Fail << qint64(-1);
        // A value the stack joined with a line break is no value.
        QTest::newRow("a length with a line break")
            << 200 << Fields { { "Content-Length", "5\n6" } } << Verdict::ReadOn << qint64(-1);
    }
    void verdicts()
    {
        QFETCH(int, status);
        QFETCH(Fields, fields);
        Answer a;
        QTEST(takeHead(a, status, "R", headInfoOf(status, fields), kNow), "verdict");
        QFETCH(Verdict, verdict);
        if (verdict == Verdict::ReadOn)
            QTEST(a.length, "length");
    }

    // A body is whole only at the size announced; without one, the framing alone ends it.
    void bodies_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<BodyCheck>("check");
        QTest::newRow("as announced") << qint64(5) << qint64(5) << BodyCheck::Whole;
        QTest::newRow("short") << qint64(5) << qint64(4) << BodyCheck::Short;
        QTest::newRow("over") << qint64(5) << qint64(6) << BodyCheck::Over;
        QTest::newRow("none announced") << qint64(-1) << qint64(9) << BodyCheck::Whole;
    }
    void bodies()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, received);
        Answer a;
        a.length = length;
        a.received = received;
        QTEST(checkBody(a), "check");
    }

    // A 429 or 503 keeps the wait its Retry-After asks for, in either form.
    void retryAfter_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<int>("seconds");
        QTest::newRow("503, delay") << 503 << Fields { { "Retry-After", "7" } } << 7;
        QTest::newRow("429, date and Date") << 429
                                            << Fields { { "Date", "Sun, 20 Dec 2026 17:59:30 GMT" },
                                                   { "Retry-After", "Sun, 20 Dec 2026 18:00:00 GMT" } }
                                            << 30;
        QTest::newRow("503, a date passed")
            << 503 << Fields { { "Retry-After", "Fri, 31 Dec 1999 23:59:59 GMT" } } << 0;
        QTest::newRow("503, unreadable") << 503 << Fields { { "Retry-After", "later" } } << -1;
        QTest::newRow("500 asks for nothing") << 500 << Fields { { "Retry-After", "7" } } << -1;
    }
    void retryAfter()
    {
        QFETCH(int, status);
        QFETCH(Fields, fields);
        Answer a;
        QCOMPARE(takeHead(a, status, {}, headInfoOf(status, fields), kNow), Verdict::Fail);
        QTEST(a.retryAfterSec, "seconds");
    }

    // A resumed file is appended to only on a Content-Range that says where its bytes go.
    void contentRange_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("total");
        QTest::newRow("a range of a known whole")
            << QByteArray("bytes 100-199/300") << true << qint64(100) << qint64(300);
        QTest::newRow("whole unknown") << QByteArray("bytes 5-9/*") << true << qint64(5) << qint64(-1);
        QTest::newRow("unit in capitals, blank around")
            << QByteArray(" BYTES  0-0/1 ") << true << qint64(0) << qint64(1);
        QTest::newRow("last before first") << QByteArray("bytes 9-5/10") << false << qint64(0) << qint64(0);
        QTest::newRow("last past the whole")
            << QByteArray("bytes 0-10/10") << false << qint64(0) << qint64(0);
        QTest::newRow("unsatisfied form") << QByteArray("bytes */10") << false << qint64(0) << qint64(0);
        QTest::newRow("another unit") << QByteArray("items 0-1/2") << false << qint64(0) << qint64(0);
        QTest::newRow("signs and letters") << QByteArray("bytes -1-5/10") << false << qint64(0) << qint64(0);
        QTest::newRow("too many digits")
            << QByteArray("bytes 0-1/99999999999999999999") << false << qint64(0) << qint64(0);
    }
    void contentRange()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        const std::optional<ContentRange> r = parseContentRange(value);
        QCOMPARE(r.has_value(), valid);
        if (valid) {
            QTEST(r->first, "first");
            QTEST(r->total, "total");
        }
    }

    // The status shown for a file the server refused.
    void statusShown()
    {
        Answer a;
        QCOMPARE(statusText(a), QString());
        takeHead(a, 404,
            " Not\x01"
            "Found ",
            headInfoOf(404, {}), kNow);
        QCOMPARE(statusText(a), QStringLiteral("HTTP 404 Not Found"));
        takeHead(a, 503, {}, headInfoOf(503, {}), kNow);
        QCOMPARE(statusText(a), QStringLiteral("HTTP 503"));
    }
};

QTEST_GUILESS_MAIN(TestAnswer)
#include "tst_answer.moc"
