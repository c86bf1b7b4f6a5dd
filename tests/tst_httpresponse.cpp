/*
 * Feeds raw response bytes to the response reader and checks the body it hands out and the verdict
 * it reaches. A reader is reset first and then fed block by block; a step returns the body bytes
 * it found and a verdict, and closeResponse settles a response that is still undecided when the
 * connection ends. Since blocks can split a response anywhere, reads repeats its rows with
 * different cuts. Further tests cover the header size cap, the wait kept for a later try, and the
 * Content-Range parser on its own.
 */
#include "collector/httpresponse.h"

#include <QTest>

using namespace qb;
using namespace qb::collector;

// Lets Verdict be a test column and be fetched with QFETCH. The macro has to stand outside any
// namespace, hence the full name.
Q_DECLARE_METATYPE(qb::collector::Verdict)

namespace {

// What a whole run amounts to: the body pieces joined in order, with the verdict and location of
// the last step.
struct Outcome {
    Verdict verdict = Verdict::NeedMore;
    QByteArray body;
    QByteArray location;
};

// Feeds the blocks in order until a verdict, then the close if asked for.
Outcome run(const QList<QByteArray>& blocks, bool close)
{
    ResponseReader slot;
    resetResponse(slot);
    Outcome out;
    for (const QByteArray& b : blocks) {
        const ReadStep st = feedResponse(slot, b);
        out.body += joined(st.body);
        out.verdict = st.verdict;
        out.location = st.location;
        // Any other verdict is final, so later blocks are not fed and the close is not delivered
        // either.
        if (st.verdict != Verdict::NeedMore)
            return out;
    }
    if (close) {
        // Reached only while the verdict is still NeedMore; the close then decides between a
        // complete body and a broken one.
        const ReadStep st = closeResponse(slot);
        out.body += joined(st.body);
        out.verdict = st.verdict;
    }
    return out;
}

QList<QByteArray> cutAt(const QByteArray& raw, qsizetype at)
{
    return { raw.left(at), raw.mid(at) };
}

QList<QByteArray> bytewise(const QByteArray& raw)
{
    QList<QByteArray> out;
    for (const char c : raw)
        out << QByteArray(1, c);
    return out;
}

// Ends with the empty line, so what a row appends starts at the first chunk size.
const QByteArray kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

} // namespace

class TestHttpResponse : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void headerCap_data();
    void headerCap();
    void retryAfter_data();
    void retryAfter();
    void contentRange_data();
    void contentRange();
};

void TestHttpResponse::reads_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("close");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location");

    // Leaves body and location empty by default, so a row without them also asserts that no body
    // bytes were handed out.
    const auto row
        = [](const char* name, const QByteArray& raw, bool close, Verdict v, const QByteArray& body = {},
              const QByteArray& loc = {}) { QTest::newRow(name) << raw << close << v << body << loc; };
    using V = Verdict;
    row("200 with length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, V::Complete, "hello");
    // Only the first empty line ends the header. The CR LF after it is body, and with X it makes
    // up the 3 bytes.
    row("length last header line", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n\r\nX", false, V::Complete,
        "\r\nX");
    row("length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, V::Complete);
    row("extra bytes dropped", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", false, V::Complete,
        "abc");
    // Body bytes are handed out as they arrive, so a failed response may already have delivered
    // some, here abc.
    row("close before length", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", true, V::Fail, "abc");
    // With neither length nor chunks only the close marks the end. The next row has the same
    // framing without a close and stays at NeedMore.
    row("no length, close ends", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nall of it", true, V::Complete,
        "all of it");
    row("no length, still open", "HTTP/1.0 200 OK\r\n\r\npart", false, V::NeedMore, "part");
    row("bare LF line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, V::Complete, "ok");
    // The body comes out as sent: the gzip bytes are not unpacked, and the length counts the
    // packed bytes.
    row("content coding kept",
        "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\n\x1f\x8b\x08\x08", false,
        V::Complete, "\x1f\x8b\x08\x08");
    row("list of equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\n\r\nok", false, V::Complete,
        "ok");
    row("204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", false, V::Complete);
    row("interim 100 first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz",
        false, V::Complete, "z");
    row("interim 103 first",
        "HTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz",
        false, V::Complete, "z");
    // Unlike 100 and 103, a 101 is not skipped: the 200 behind it must not be taken as the answer.
    row("101 is no answer to a file request",
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz",
        true, V::Fail);
    row("close inside header", "HTTP/1.1 200 OK\r\nContent-Le", true, V::Fail);

    // Covers a chunk extension after the size and a trailer line, neither of which may leak into
    // the body.
    row("chunked", kChunkedHead + "5\r\nhello\r\n6;name=v\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n", false,
        V::Complete, "hello world");
    // The chunk carries 4 bytes although Content-Length says 2; obeying the length would cut the
    // body to ab.
    row("chunked overrides length",
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
        false, V::Complete, "abcd");
    // Sizes are hexadecimal, so 000A announces 10 bytes.
    row("chunk sizes in upper case, leading zeros", kChunkedHead + "000A\r\n0123456789\r\n0\r\n\r\n", false,
        V::Complete, "0123456789");
    // The zero chunk alone does not complete the response; the empty line after the trailer is
    // still awaited.
    row("chunked, trailer unfinished", kChunkedHead + "2\r\nab\r\n0\r\n", false, V::NeedMore, "ab");
    row("chunked, close before last chunk", kChunkedHead + "2\r\nab\r\n", true, V::Fail, "ab");
    row("chunk size not hex", kChunkedHead + "zz\r\nab\r\n0\r\n\r\n", false, V::Fail);
    row("chunk size negative", kChunkedHead + "-2\r\nab\r\n0\r\n\r\n", false, V::Fail);
    // As with the minus sign above, a general number parser may accept this prefix, but only bare
    // hex digits are a valid size.
    row("chunk size with 0x", kChunkedHead + "0x2\r\nab\r\n0\r\n\r\n", false, V::Fail);
    row("chunk size empty", kChunkedHead + "\r\nab\r\n0\r\n\r\n", false, V::Fail);
    // Sixteen hex digits, or 2^60, would still fit a signed 64-bit integer but are refused all the
    // same.
    row("chunk size overlong", kChunkedHead + "1000000000000000\r\n", false, V::Fail);
    // The size line has no end and no close follows, so the failure must come while feeding;
    // otherwise the line could grow without limit.
    row("chunk size line endless", kChunkedHead + "1" + QByteArray(5000, ' '), false, V::Fail);
    // Exactly CR LF must follow the chunk data. The 2 data bytes are already out when the extra CR
    // fails the response.
    row("CR CR LF after chunk data", kChunkedHead + "2\r\nab\r\r\n0\r\n\r\n", false, V::Fail, "ab");
    row("chunk data not followed by CRLF", kChunkedHead + "2\r\nabc\r\n0\r\n\r\n", false, V::Fail, "ab");

    // Both ends of a range count, so 10-14 means 14 - 10 + 1 = 5 bytes, the size the rows below
    // are held to.
    const QByteArray part = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10-14/30\r\n";
    row("206 framed by its range", part + "Content-Length: 5\r\n\r\nabcde", false, V::Complete, "abcde");
    // The range itself frames the body: it is complete after 5 bytes without waiting for a close,
    // and XY is dropped.
    row("206 without length, its range ends it", part + "\r\nabcdeXY", false, V::Complete, "abcde");
    row("206 without length, closed inside its range", part + "\r\nabc", true, V::Fail, "abc");
    // A length of 7 contradicts the 5 bytes of the range, so the response fails before any body
    // byte is handed out.
    row("206 longer than its range", part + "Content-Length: 7\r\n\r\nabcdeXY", false, V::Fail);
    // The chunk announces 6 bytes where 5 are allowed, and none of them is handed out, not even
    // the 5 that would fit.
    row("206 in chunks past its range", part + "Transfer-Encoding: chunked\r\n\r\n6\r\nabcdeX\r\n", false,
        V::Fail);
    row("206 in chunks short of its range", part + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
        false, V::Fail, "ab");
    // Without Content-Range nothing says where the bytes belong, so even a well-framed 206 fails.
    row("206 without a range", "HTTP/1.1 206 Partial Content\r\nContent-Length: 1\r\n\r\nx", false, V::Fail);

    row("404 given up", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", false, V::GiveUp);
    row("410 given up", "HTTP/1.1 410 Gone\r\n\r\n", false, V::GiveUp);
    row("403 given up", "HTTP/1.1 403 Forbidden\r\n\r\n", false, V::GiveUp);
    // 408 and 429 are the exceptions among the 4xx rows: they give Fail, which leaves room for
    // another try, where 403, 404 and 410 give GiveUp.
    row("408 retried", "HTTP/1.1 408 Request Timeout\r\n\r\n", false, V::Fail);
    row("429 retried", "HTTP/1.1 429 Too Many Requests\r\n\r\n", false, V::Fail);
    row("500 retried", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 3\r\n\r\nerr", false, V::Fail);
    row("503 retried", "HTTP/1.1 503 Busy\r\n\r\n", false, V::Fail);
    row("301 absolute", "HTTP/1.1 301 Moved\r\nLocation: http://h/new.jpg\r\nContent-Length: 0\r\n\r\n",
        false, V::Redirect, {}, "http://h/new.jpg");
    // The header name matches in any case and the blanks around the value go, but the relative
    // path is passed on unresolved.
    row("302 relative", "HTTP/1.1 302 Found\r\nlocation:  ../b.jpg \r\n\r\n", false, V::Redirect, {},
        "../b.jpg");
    row("304 without Location", "HTTP/1.1 304 Not Modified\r\n\r\n", false, V::Fail);
    row("3xx with empty Location", "HTTP/1.1 302 Found\r\nLocation:\r\n\r\n", false, V::Fail);

    row("not HTTP at all", "<html><body>hello</body></html>", true, V::Fail);
    row("status not digits", "HTTP/1.1 2OO OK\r\n\r\nx", true, V::Fail);
    row("status out of range", "HTTP/1.1 600 Odd\r\n\r\nx", true, V::Fail);
    row("length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\nx", true, V::Fail);
    row("length negative", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nx", true, V::Fail);
    row("length list disagrees", "HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\nxyz", true, V::Fail);
    // This is 2^64 + 1, which would wrap to 1 and match the one-byte body, so an unchecked
    // overflow would pass as Complete.
    row("length past 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551617\r\n\r\nx", true,
        V::Fail);
    // One more than the largest signed 64-bit value.
    row("length of 2^63", "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\nx", true, V::Fail);
    row("lengths disagree", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxy", false,
        V::Fail);
}

// Whole, cut once at every offset, and one byte per block: always the same outcome.
void TestHttpResponse::reads()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, close);
    QFETCH(Verdict, verdict);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);

    const Outcome whole = run({ raw }, close);
    QCOMPARE(whole.verdict, verdict);
    QCOMPARE(whole.body, body);
    QCOMPARE(whole.location, location);

    // Starts at 1 and stops before the size, so both parts hold at least one byte. The cuts fall
    // inside line ends, numbers and chunk sizes too.
    for (qsizetype at = 1; at < raw.size(); ++at) {
        const Outcome cut = run(cutAt(raw, at), close);
        // Compared by hand above so that the message can name the offset, which a plain QCOMPARE
        // would not show.
        if (cut.verdict != verdict || cut.body != body || cut.location != location)
            QFAIL(qPrintable(QStringLiteral("differs when cut at %1").arg(at)));
    }
    const Outcome bytes = run(bytewise(raw), close);
    QCOMPARE(bytes.verdict, verdict);
    QCOMPARE(bytes.body, body);
}

void TestHttpResponse::headerCap_data()
{
    QTest::addColumn<int>("headerSize");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<Verdict>("verdict");
    // Literal sizes: a change of the cap shows here.
    QTest::newRow("just at the cap") << 65536 << true << Verdict::Complete;
    QTest::newRow("one byte over") << 65537 << true << Verdict::Fail;
    // Goes 5000 bytes past the cap without an empty line.
    QTest::newRow("never ends") << 70536 << false << Verdict::Fail;
}

// A header of exactly headerSize bytes (its empty line included), then a body of 2.
void TestHttpResponse::headerCap()
{
    QFETCH(int, headerSize);
    QFETCH(bool, ends);
    QFETCH(Verdict, verdict);

    const QByteArray start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: ";
    const QByteArray end = ends ? "\r\n\r\n" : "";
    // The padding fills up the rest: for 65536, the start takes 43 bytes and the end 4, which
    // leaves 65489 times p. Without an end, ok simply continues the header line.
    const QByteArray raw = start + QByteArray(headerSize - start.size() - end.size(), 'p') + end + "ok";
    // The verdict is reached while feeding: a header that never ends does not wait for a close.
    QCOMPARE(run({ raw }, false).verdict, verdict);
    // The same bytes in blocks of 1000: the cap must count across blocks, since no single block
    // comes near it.
    QList<QByteArray> blocks;
    for (qsizetype at = 0; at < raw.size(); at += 1000)
        blocks << raw.mid(at, 1000);
    QCOMPARE(run(blocks, false).verdict, verdict);
}

// A 429 or 503 keeps the wait its Retry-After asks for, in either form.
void TestHttpResponse::retryAfter_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("seconds");
    QTest::newRow("503, delay") << QByteArray(
        "HTTP/1.1 503 Busy\r\nRetry-After: 7\r\nContent-Length: 0\r\n\r\n")
                                << 7;
    // The wait is the gap between the two headers, 18:00:00 less 17:59:30, so the clock of the
    // test machine has no part in it.
    QTest::newRow("429, date and Date")
        << QByteArray("HTTP/1.1 429 Slow\r\nDate: Sun, 20 Dec 2026 17:59:30 GMT\r\n"
                      "Retry-After: Sun, 20 Dec 2026 18:00:00 GMT\r\n\r\n")
        << 30;
    // No Date is sent, but 1999 lies in the past for any properly set clock, so the wait is 0.
    // That differs from -1, which means no wait was given.
    QTest::newRow("503, a date passed")
        << QByteArray("HTTP/1.1 503 Busy\r\nRetry-After: Fri, 31 Dec 1999 23:59:59 GMT\r\n\r\n") << 0;
    QTest::newRow("503, unreadable") << QByteArray("HTTP/1.1 503 Busy\r\nRetry-After: later\r\n\r\n") << -1;
    // A 500 fails like a 503, but its Retry-After is not taken up and the field stays at -1.
    QTest::newRow("500 asks for nothing")
        << QByteArray("HTTP/1.1 500 Oops\r\nRetry-After: 7\r\nContent-Length: 0\r\n\r\n") << -1;
}

void TestHttpResponse::retryAfter()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, seconds);
    ResponseReader reader;
    resetResponse(reader);
    QCOMPARE(feedResponse(reader, raw).verdict, Verdict::Fail);
    // The wait is read from the reader itself once the verdict is in.
    QCOMPARE(reader.retryAfterSec, seconds);
}

// A resumed file is appended to only on a Content-Range that says where its bytes go.
void TestHttpResponse::contentRange_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("total");
    QTest::newRow("a range of a known whole")
        << QByteArray("bytes 100-199/300") << true << qint64(100) << qint64(300);
    // A star means the total size is not known, which is reported as -1.
    QTest::newRow("whole unknown") << QByteArray("bytes 5-9/*") << true << qint64(5) << qint64(-1);
    QTest::newRow("unit in capitals, blank around")
        << QByteArray(" BYTES  0-0/1 ") << true << qint64(0) << qint64(1);
    QTest::newRow("last before first") << QByteArray("bytes 9-5/10") << false << qint64(0) << qint64(0);
    // A whole of 10 bytes ends at offset 9, so a last offset of 10 is already outside.
    QTest::newRow("last past the whole") << QByteArray("bytes 0-10/10") << false << qint64(0) << qint64(0);
    QTest::newRow("unsatisfied form") << QByteArray("bytes */10") << false << qint64(0) << qint64(0);
    QTest::newRow("another unit") << QByteArray("items 0-1/2") << false << qint64(0) << qint64(0);
    QTest::newRow("signs and letters") << QByteArray("bytes -1-5/10") << false << qint64(0) << qint64(0);
    // Twenty nines exceed 64 bits and must be refused, not wrapped into a plausible total.
    QTest::newRow("too many digits") << QByteArray("bytes 0-1/99999999999999999999") << false << qint64(0)
                                     << qint64(0);
}

void TestHttpResponse::contentRange()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, valid);
    const std::optional<ContentRange> r = parseContentRange(value);
    QCOMPARE(r.has_value(), valid);
    // The zeros in the invalid rows are fillers, so first and total are compared only when a range
    // was parsed.
    if (valid) {
        QFETCH(qint64, first);
        QFETCH(qint64, total);
        QCOMPARE(r->first, first);
        QCOMPARE(r->total, total);
    }
}

QTEST_GUILESS_MAIN(TestHttpResponse)
#include "tst_httpresponse.moc"
