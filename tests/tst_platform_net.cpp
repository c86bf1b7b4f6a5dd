// The Qt page fetcher and socket against the loopback server: the order and
// content of their reports, what happens to temporary files, and that a
// cancelled or closed read stays silent.

#include "compress.h"
#include "files.h"
#include "platform/netstack.h"
#include "platform/qtpagefetcher.h"
#include "platform/tlstrust.h"
#include "testserver.h"

#include <QAbstractSocket>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using qb::test::TestServer;

namespace {

// Resolvers refuse a name longer than 255 characters before asking any DNS
// server, so this host fails at once and the same way with or without a
// network.
QString unresolvableHost()
{
    // Five labels of 60 characters, four dots and ".invalid" make 5 * 60 + 4 + 8 = 312 characters,
    // over the limit of 255. Each label stays under the 63 that DNS allows for one label, so only
    // the total length is at fault.
    const QString label(60, u'a');
    return QStringList(5, label).join(u'.') + QStringLiteral(".invalid");
}

// A port on which nothing listens.
quint16 closedPort()
{
    QTcpServer s;
    // Port 0 lets the system pick a free port. The socket closes when s goes out of scope, so the
    // number handed back belongs to a port that was open a moment ago and no longer is.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Keeps copies of a fetcher's reports in the order they came, so that a test can let the event
// loop run and check the whole sequence afterwards.
struct Recorder {
    QList<FetchReport> progress;
    QList<FetchReport> done;
    // The steps as plain numbers, in order of arrival, for comparison with the sequences that
    // wellOrdered() knows.
    QList<int> statuses() const
    {
        QList<int> out;
        for (const FetchReport& r : progress)
            out << static_cast<int>(r.step);
        return out;
    }
    // Takes over both handlers of f and captures this, so the Recorder must stay where it is while
    // f can still report. A test that needs to act inside a handler assigns that one again after
    // attach() and keeps the other.
    void attach(PageFetcher& f)
    {
        f.onProgress = [this](const FetchReport& r) { progress << r; };
        f.onComplete = [this](const FetchReport& r) { done << r; };
    }
};

// 1, 2, 4 once each and in that order (3 may follow 2), blocks of 5, then 6.
bool wellOrdered(const QList<int>& st, bool redirected)
{
    // The head is everything before the first 5 or 6. For {1, 2, 4, 5, 5, 6} it is {1, 2, 4}, the
    // two 5s are skipped, and the 6 at index 5 is the last entry, so the list passes. An empty
    // list fails, as its head is empty.
    QList<int> head;
    qsizetype i = 0;
    const int downloading = static_cast<int>(FetchStep::Downloading);
    const int end = static_cast<int>(FetchStep::EndDownload);
    while (i < st.size() && st[i] != downloading && st[i] != end)
        head << st[i++];
    const QList<int> expectHead = redirected ? QList<int> { 1, 2, 3, 4 } : QList<int> { 1, 2, 4 };
    // After a redirect the head is checked loosely: it starts with 1, ends with 4 and has a 3
    // somewhere, so {1, 2, 3, 2, 4} passes as well. Without one it must be exactly {1, 2, 4}.
    if (redirected ? !(head.size() >= 4 && head.first() == 1 && head.last() == 4 && head.contains(3))
                   : head != expectHead)
        return false;
    while (i < st.size() && st[i] == downloading)
        ++i;
    // The 6 must be there and nothing may follow it. If the list ends in the 5s, i equals
    // st.size(), the first comparison fails and st[i] is not touched.
    return i == st.size() - 1 && st[i] == end;
}

// Counting numbers instead of one repeated byte: a block that is lost, doubled or out of place
// changes the content and not just the length. The loop stops at the first number that reaches 3
// MiB, so the size is a few bytes over at most.
QByteArray bigBody()
{
    QByteArray b;
    for (int i = 0; b.size() < 3 * 1024 * 1024; ++i)
        b += QByteArray::number(i) + ' ';
    return b;
}

} // namespace

// The servers, their routes and the private temp folder are shared by all tests and data rows,
// while the fetchers and recorders belong to one run of a test. A route stays until the same path
// is routed again, so a test sets the paths it depends on before it reads them.
class TestPlatformNet : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    // Hit counts and requests add up over the whole run. Tests therefore take the count before
    // they act and expect one more, or look at the last request only.
    TestServer srv_;
    TestServer tls_; // same routes, over TLS with a certificate nobody trusts
    // Set once in initTestCase; the test that needs a trusted TLS connection checks it before it
    // goes on.
    bool tlsUp_ = false;

    // Temporary files the fetcher left in the (private) temp folder.
    QStringList leftovers() const
    {
        // Finds files by the name prefix alone, so a page that was delivered and not yet removed
        // counts too. Tests with successful reads expect as many files as completions, and tests
        // of failed or cancelled reads expect none.
        return QDir(tmp_.path()).entryList({ QStringLiteral("quillbarrow-*") }, QDir::Files);
    }
    void clearTemp()
    {
        // leftovers() is called once and gives a finished list of bare names, so removing files
        // during the loop does not disturb it; the folder has to be put in front of each name
        // again.
        for (const QString& f : leftovers())
            QFile::remove(tmp_.filePath(f));
    }

private Q_SLOTS:
    // Qt Test runs this once before the first test function, and a failure here keeps the tests
    // from running at all.
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        // Qt takes its temp folder from TMPDIR on Unix, so this has to come before any fetcher
        // creates a file.
        qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
        // Shows that the variable was taken up. Otherwise leftovers() would search a folder nobody
        // writes to, and every check that no file is left would pass without testing anything. The
        // canonical path is compared because the temp folder may be reached through a symbolic
        // link.
        QCOMPARE(QDir::tempPath(), QDir(tmp_.path()).canonicalPath());
        QVERIFY(srv_.listen());
        srv_.route("/final", TestServer::ok("<html>final</html>"));
        // The result is kept and not verified here, because a failure at this point would also
        // stop the tests that need no TLS.
        tlsUp_ = tls_.listenTls();
        tls_.route("/final", TestServer::ok("<html>final</html>"));
    }
    // Runs after every data row as well, so each row starts with no page files and can count them
    // from zero.
    void cleanup() { clearTemp(); }

    // The expected column is the length the answer announces, which is 0 when it names none, as in
    // the rows without a length and with chunks. It is compared apart from the number of bytes
    // that really arrived.
    void deliversBodyAsFile_data()
    {
        QTest::addColumn<TestServer::Reply>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("redirected");
        // The title holds bytes that are not valid UTF-8, so a body that went through a text
        // conversion on its way to the file would not compare equal.
        const QByteArray page = "<html><title>\x93\xfa\x96\x7b</title><a href=a.jpg>a</a></html>";
        QTest::newRow("with length") << TestServer::ok(page) << page << qint64(page.size()) << false;
        // An error page is still the page: the program looks for "not found" in it.
        const QByteArray nf = "<html><body>404 Not Found</body></html>";
        QTest::newRow("404 body") << TestServer::status(404, nf) << nf << qint64(nf.size()) << false;
        QTest::newRow("500 body") << TestServer::status(500, "oops") << QByteArray("oops") << qint64(4)
                                  << false;
        QTest::newRow("empty 200") << TestServer::ok({}) << QByteArray() << qint64(0) << false;
        QTest::newRow("no length") << TestServer::noLength(page) << page << qint64(0) << false;
        QTest::newRow("chunked") << TestServer::chunked({ "<html>", "chunked", "</html>" })
                                 << QByteArray("<html>chunked</html>") << qint64(0) << false;
        TestServer::Reply pieces = TestServer::ok(page);
        pieces.splitAt = { 10, 60, 70, 80 };
        QTest::newRow("in pieces") << pieces << page << qint64(page.size()) << false;
        const QByteArray big = bigBody();
        TestServer::Reply large = TestServer::ok(big);
        large.splitAt = { 1000, 500000, 2000000 };
        QTest::newRow("3 MB") << large << big << qint64(big.size()) << false;
        // n stands in the Content-Length, in streamBytes and in the expected pattern. The three
        // must agree, or the read would end early or the comparison fail.
        const qint64 n = 8 * 1000 * 1000;
        TestServer::Reply streamed = TestServer::raw(
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(n) + "\r\nConnection: close\r\n\r\n");
        streamed.streamBytes = n;
        QTest::newRow("8 MB streamed") << streamed << TestServer::pattern(0, n) << n << false;
        // 18 is the length of "<html>final</html>", the page behind the redirect and not the
        // redirect's own answer. It has to change together with the /final route.
        QTest::newRow("relative redirect")
            << TestServer::redirect(302, "/final") << QByteArray("<html>final</html>") << qint64(18) << true;
    }
    void deliversBodyAsFile()
    {
        QFETCH(TestServer::Reply, reply);
        QFETCH(QByteArray, body);
        QFETCH(qint64, expected);
        QFETCH(bool, redirected);
        srv_.route("/page", reply);
        // Every row routes /page anew but the hits go on counting, so only the difference tells
        // how often this row asked.
        const int hitsBefore = srv_.hits("/page");

        QtPageFetcher f;
        Recorder rec;
        rec.attach(f);
        QVERIFY(f.asyncRead(srv_.url("/page"), PageRead::Start));
        // Reports can only come once the event loop runs, and it has not run since asyncRead()
        // returned. A caller can thus finish its own set-up after the call before the first
        // handler is entered.
        QVERIFY(rec.progress.isEmpty()); // nothing is reported from inside the call
        QTRY_COMPARE(rec.done.size(), 1);
        // Lets the loop run on after the completion, so that a second one would be seen.
        QTest::qWait(20);
        QCOMPARE(rec.done.size(), 1);

        const FetchReport& r = rec.done.first();
        QCOMPARE(r.read, PageRead::Start);
        // url stays the address that was asked for, even after a redirect; finalUrl is filled only
        // when the page came from somewhere else.
        QCOMPARE(r.url, srv_.url("/page"));
        QCOMPARE(r.finalUrl, redirected ? srv_.url("/final") : QString());
        QVERIFY(!r.errorCode);
        QCOMPARE(r.step, FetchStep::EndDownload);
        QCOMPARE(r.expected, expected);
        QCOMPARE(r.received, qint64(body.size()));
        // leftovers() searches for this same prefix. If the fetcher's file names changed without
        // it, the checks for files left behind would find nothing and still pass.
        QVERIFY(QFileInfo(r.filePath).fileName().startsWith("quillbarrow-"));
        QVERIFY(r.filePath.endsWith(".htm"));
        QCOMPARE(QFileInfo(r.filePath).absolutePath(), QDir::tempPath());
        QCOMPARE(test::readFile(r.filePath), body);
        QVERIFY2(wellOrdered(rec.statuses(), redirected),
            qPrintable(QVariant::fromValue(rec.statuses()).toString()));
        for (const FetchReport& p : rec.progress) {
            QCOMPARE(p.read, PageRead::Start);
            QCOMPARE(p.url, r.url);
        }
        QCOMPARE(rec.progress.last().received, r.received);
        QCOMPARE(srv_.hits("/page"), hitsBefore + 1);
        // In the redirect row the last request is the one for /final, so only the method and the
        // leading slash are compared.
        QVERIFY(srv_.requests().last().startsWith("GET /"));
        // The name is free again by the time the completion has been delivered.
        QVERIFY(!f.isReading(PageRead::Start));
    }

    // A body that is no text is not read through: the answer's Content-Type
    // and status are what the crawl needs of it. Texts are read whole.
    void cutsWhatIsNoText_data()
    {
        // The last two rows mark the border: an application/ type can still be a text, and a
        // charset parameter after the type must not hide that it is one.
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("cut");
        QTest::newRow("a picture") << QByteArray("image/jpeg") << true;
        QTest::newRow("an archive") << QByteArray("application/zip") << true;
        QTest::newRow("xhtml") << QByteArray("application/xhtml+xml") << false;
        QTest::newRow("a text") << QByteArray("text/plain; charset=utf-8") << false;
    }
    void cutsWhatIsNoText()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(bool, cut);
        // Long enough that a read which is cut ends clearly before the body does; with a short
        // body everything could have arrived before the cut.
        const qint64 n = 8 * 1000 * 1000;
        TestServer::Reply streamed = TestServer::raw("HTTP/1.1 200 OK\r\nContent-Type: " + contentType
            + "\r\nContent-Length: " + QByteArray::number(n) + "\r\nConnection: close\r\n\r\n");
        streamed.streamBytes = n;
        srv_.route("/big", streamed);

        QtPageFetcher f;
        Recorder rec;
        rec.attach(f);
        QVERIFY(f.asyncRead(srv_.url("/big"), PageRead::Link));
        QTRY_COMPARE_WITH_TIMEOUT(rec.done.size(), 1, 20000);
        const FetchReport& r = rec.done.first();
        // A cut is no failure: there is no error code, the status and type are reported, and the
        // last step is the same as for a whole page.
        QVERIFY(!r.errorCode);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.contentType.toLatin1(), contentType);
        QCOMPARE(r.cut, cut);
        // Checks both directions at once: a cut body must be shorter than n, and a text must have
        // all 8,000,000 bytes.
        QCOMPARE(r.received < n, cut);
        QCOMPARE(r.step, FetchStep::EndDownload);
        QVERIFY(QFile::remove(r.filePath)); // the receiver's, as any page's file
    }

    // A page is asked for compressed and lands in its file decoded, ready for
    // the character-set step; one that does not decode is a failed read.
    void decodesCompressedPages_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QByteArray>("coded");
        QTest::addColumn<bool>("decodes");
        const QByteArray page = "<html><title>\x93\xfa\x96\x7b</title><a href=a.jpg>a</a></html>";
        QTest::newRow("gzip") << QByteArray("gzip") << test::gzipped(page) << true;
        QTest::newRow("deflate") << QByteArray("deflate") << test::zlibWrapped(page) << true;
        // HTTP's "deflate" means data in a zlib wrapper, but some servers send the bare deflate
        // stream under the same name. Both forms have to decode.
        QTest::newRow("raw deflate") << QByteArray("deflate") << test::rawDeflated(page) << true;
        QByteArray broken = test::gzipped(page);
        // XOR with 0x55 flips four bits of one byte in the middle, so the byte is sure to differ.
        // The gzip header stays whole and the damage only shows while decoding or at the checksum.
        broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x55);
        QTest::newRow("broken gzip") << QByteArray("gzip") << broken << false;
        // This is valid gzip data that must fail all the same: 64 MiB of spaces pack into a tiny
        // fraction of that size, so a small answer would grow into a huge file.
        QTest::newRow("gzip bomb") << QByteArray("gzip") << test::gzipped(QByteArray(64 * 1024 * 1024, ' '))
                                   << false;
    }
    void decodesCompressedPages()
    {
        QFETCH(QByteArray, coding);
        QFETCH(QByteArray, coded);
        QFETCH(bool, decodes);
        // Must stay equal to the page in the data function, which is what the coded bodies were
        // made from.
        const QByteArray page = "<html><title>\x93\xfa\x96\x7b</title><a href=a.jpg>a</a></html>";
        srv_.route("/packed", TestServer::ok(coded, "text/html", "Content-Encoding: " + coding));
        QtPageFetcher f;
        Recorder rec;
        rec.attach(f);
        QVERIFY(f.asyncRead(srv_.url("/packed"), PageRead::Start));
        QTRY_COMPARE_WITH_TIMEOUT(rec.done.size(), 1, 20000);
        // Field names are case-insensitive in HTTP, so the request is lowered before the search.
        const QByteArray head = srv_.requests().last().toLower();
        const qsizetype ae = head.indexOf("\r\naccept-encoding:");
        // Cuts out the one field, so that "gzip" elsewhere in the request does not count. The
        // search for its end starts at ae + 2, behind the line break that ae points to; from ae
        // itself it would find that break and give an empty field. Without the field, accepted is
        // empty and the check below fails and prints the request.
        const QByteArray accepted = ae < 0 ? QByteArray() : head.mid(ae, head.indexOf('\r', ae + 2) - ae);
        QVERIFY2(accepted.contains("gzip") && accepted.contains("deflate"), head.constData());
        const FetchReport& r = rec.done.first();
        if (decodes) {
            QVERIFY(!r.errorCode);
            QCOMPARE(test::readFile(r.filePath), page);
        } else {
            // Nothing half decoded may reach the receiver: the path is empty and no file is left
            // on disk either.
            QCOMPARE(r.errorCode, std::optional<qint32>(fetcherr::kDecodingFailed));
            QVERIFY(r.filePath.isEmpty());
            QVERIFY(leftovers().isEmpty());
        }
    }

    // Each failure before the body completes once with its code, no file, and
    // no error progress (that would stop the whole crawl).
    void failsBeforeData_data()
    {
        // A timeoutMs of 0 leaves the fetcher's own timeout as it is; only the silent server gets
        // a short one, so that the row ends after about 300 ms.
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<qint32>("code");
        QTest::newRow("unresolved host")
            << QStringLiteral("http://%1/").arg(unresolvableHost()) << 0 << kUnresolvedHost;
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()) << 0
                                 << fetcherr::kCannotConnect;
        // A server that accepts and closes without a word gets the same code as a port where
        // nothing listens.
        QTest::newRow("closed unanswered") << srv_.url("/hangup") << 0 << fetcherr::kCannotConnect;
        QTest::newRow("silent server") << srv_.url("/stall") << 300 << fetcherr::kTimedOut;
        QTest::newRow("redirect loop") << srv_.url("/loop") << 0 << fetcherr::kRedirectFailed;
        // Not guarded by tlsUp_: a missing TLS backend fails this row instead of hiding it.
        QTest::newRow("untrusted certificate") << tls_.url("/final") << 0 << fetcherr::kSecureFailure;
    }
    void failsBeforeData()
    {
        QFETCH(QString, url);
        QFETCH(int, timeoutMs);
        QFETCH(qint32, code);
        // The rows only name the paths. All three routes are set before every read, whichever of
        // them the row uses.
        TestServer::Reply hangup;
        srv_.route("/hangup", hangup);
        TestServer::Reply stall;
        stall.stall = true;
        srv_.route("/stall", stall);
        srv_.route("/loop", TestServer::redirect(302, "/loop"));

        QtPageFetcher f;
        if (timeoutMs)
            f.setTransferTimeout(timeoutMs);
        Recorder rec;
        rec.attach(f);
        QVERIFY(f.asyncRead(url, PageRead::Link));
        QTRY_COMPARE_WITH_TIMEOUT(rec.done.size(), 1, 10000);
        QTest::qWait(20);
        QCOMPARE(rec.done.size(), 1);
        const FetchReport& r = rec.done.first();
        QCOMPARE(r.read, PageRead::Link);
        QCOMPARE(r.errorCode, std::optional<qint32>(code));
        QVERIFY(r.filePath.isEmpty());
        QCOMPARE(r.received, qint64(0));
        QVERIFY(!rec.statuses().contains(static_cast<int>(FetchStep::Error)));
        QVERIFY(leftovers().isEmpty());
    }

    // A body that breaks off: progress 0 first, then a completion that
    // carries the counts and a code but no file.
    void failsAfterData_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("cancelOnError");
        QTest::newRow("reset") << true << false;
        QTest::newRow("closed early") << false << false;
        QTest::newRow("handler cancels") << true << true;
    }
    void failsAfterData()
    {
        QFETCH(bool, reset);
        QFETCH(bool, cancelOnError);
        TestServer::Reply r;
        // The head promises 1000 bytes and 100 follow, which is where the expected 1000 and
        // received 100 below come from.
        r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(100, 'x');
        r.resetAfter = reset;
        srv_.route("/broken", r);

        QtPageFetcher f;
        Recorder rec;
        rec.attach(f);
        // Replaces only the recorder's progress handler; completions are still recorded.
        // Cancelling from in here ends the read while the fetcher is in the middle of reporting
        // it, which it has to withstand.
        f.onProgress = [&](const FetchReport& p) {
            rec.progress << p;
            if (p.step == FetchStep::Error && cancelOnError)
                f.cancelAsyncRead(p.read);
        };
        QVERIFY(f.asyncRead(srv_.url("/broken"), PageRead::Link));
        // Waits for the error progress and not for a completion, because none comes in the row
        // where the handler cancels.
        QTRY_VERIFY(rec.statuses().contains(static_cast<int>(FetchStep::Error)));
        QTest::qWait(50);
        QCOMPARE(rec.progress.last().step, FetchStep::Error);
        QCOMPARE(rec.progress.last().received, qint64(100));
        if (cancelOnError) {
            QVERIFY(rec.done.isEmpty());
        } else {
            QCOMPARE(rec.done.size(), 1);
            const FetchReport& d = rec.done.first();
            // A connection that is closed too early and one that is reset both end with this code.
            QCOMPARE(d.errorCode, std::optional<qint32>(fetcherr::kConnectionReset));
            QVERIFY(d.filePath.isEmpty());
            QCOMPARE(d.expected, qint64(1000));
            QCOMPARE(d.received, qint64(100));
        }
        QVERIFY(leftovers().isEmpty());
    }

    // Addresses that are empty, lack a usable host or name a scheme other than HTTP. The ftp and
    // file rows are well formed and are refused for their scheme alone.
    void refusesWhatCannotBeRequested_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << QString();
        QTest::newRow("no host") << QStringLiteral("http:///a.html");
        QTest::newRow("scheme only") << QStringLiteral("http://");
        QTest::newRow("relative") << QStringLiteral("a/b.html");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/a");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("bad host") << QStringLiteral("http://a..b/");
        QTest::newRow("space in host") << QStringLiteral("http://exa mple.com/");
    }
    void refusesWhatCannotBeRequested()
    {
        QFETCH(QString, url);
        QtPageFetcher f;
        Recorder rec;
        rec.attach(f);
        // The false return is all the caller gets: no progress and no completion follow, so a
        // caller that waited for one would wait forever.
        QVERIFY(!f.asyncRead(url, PageRead::Start));
        QTest::qWait(30);
        QVERIFY(rec.progress.isEmpty());
        QVERIFY(rec.done.isEmpty());
        QVERIFY(leftovers().isEmpty());
    }

    // Cancelled at each point of its life, a read reports nothing more and
    // leaves no file; cancelling an unknown name does nothing.
    void cancelIsSilent_data()
    {
        QTest::addColumn<int>("atStatus"); // cancel from the handler of this status; 0 = from outside
        QTest::newRow("while waiting") << 0;
        QTest::newRow("at finding") << int(FetchStep::FindingResource);
        QTest::newRow("at begin") << int(FetchStep::BeginDownload);
        QTest::newRow("mid-body") << int(FetchStep::Downloading);
        // The whole body is there at this step but the completion is still to come. A cancel here
        // must hold it back and remove the finished file.
        QTest::newRow("at end") << int(FetchStep::EndDownload);
    }
    void cancelIsSilent()
    {
        QFETCH(int, atStatus);
        TestServer::Reply slow = TestServer::ok(QByteArray(5000, 'y'));
        slow.splitAt = { 100, 2000, 4000 };
        TestServer::Reply stall;
        stall.stall = true;
        // For the cancel from outside the server never answers, so the read is certain to be still
        // waiting when it comes.
        srv_.route("/slow", atStatus ? slow : stall);

        QtPageFetcher f;
        Recorder rec;
        rec.attach(f);
        f.onProgress = [&](const FetchReport& p) {
            rec.progress << p;
            if (static_cast<int>(p.step) == atStatus)
                f.cancelAsyncRead(p.read);
        };
        f.cancelAsyncRead(PageRead::Link); // not reading: ignored
        QVERIFY(f.asyncRead(srv_.url("/slow"), PageRead::Link));
        if (atStatus) {
            QTRY_VERIFY(rec.statuses().contains(atStatus));
        } else {
            const int before = srv_.hits("/slow");
            // Waits until the request has reached the server, so that the cancel meets a read
            // under way and not one still being prepared.
            QTRY_COMPARE(srv_.hits("/slow"), before + 1);
            f.cancelAsyncRead(PageRead::Link);
        }
        // Taken after the cancel: in the 100 ms that follow, this number must not grow.
        const qsizetype seen = rec.progress.size();
        QTest::qWait(100);
        QCOMPARE(rec.progress.size(), seen);
        // The handler cancelled at the first report of this step, so that report must also be the
        // last.
        if (atStatus)
            QCOMPARE(static_cast<int>(rec.progress.last().step), atStatus);
        QVERIFY(rec.done.isEmpty());
        QVERIFY(!f.isReading(PageRead::Link));
        QVERIFY(leftovers().isEmpty());
    }

    // One read per name: a second read under a busy name replaces the first,
    // and a completion handler may start the next read of its own name.
    void oneReadPerName()
    {
        TestServer::Reply stall;
        stall.stall = true;
        srv_.route("/stall", stall);
        srv_.route("/a", TestServer::ok("A"));
        srv_.route("/b", TestServer::ok("B"));

        QtPageFetcher f;
        Recorder rec;
        rec.attach(f);
        QVERIFY(f.asyncRead(srv_.url("/stall"), PageRead::Link));
        QVERIFY(f.asyncRead(srv_.url("/a"), PageRead::Link));
        // Lets only the first completion start another read; without it each completion would
        // start the next without end.
        bool chained = false;
        f.onComplete = [&](const FetchReport& r) {
            rec.done << r;
            if (!chained) {
                chained = true;
                // A QVERIFY in here leaves only the lambda. If the read is refused, the test goes
                // on until the wait for two completions fails too.
                QVERIFY(f.asyncRead(srv_.url("/b"), r.read));
            }
        };
        QTRY_COMPARE(rec.done.size(), 2);
        QTest::qWait(50);
        QCOMPARE(rec.done.size(), 2);
        QCOMPARE(test::readFile(rec.done[0].filePath), QByteArray("A"));
        QCOMPARE(test::readFile(rec.done[1].filePath), QByteArray("B"));
        QCOMPARE(leftovers().size(), 2); // the two delivered files, nothing of the replaced read
    }

    // Link pages in slots of their own run side by side and report under
    // their slots; a cancel or a new read in one slot leaves the others be.
    void linkReadsBySlot()
    {
        TestServer::Reply stall;
        stall.stall = true;
        srv_.route("/stall", stall);
        srv_.route("/a", TestServer::ok("A"));
        srv_.route("/b", TestServer::ok("B"));
        srv_.route("/c", TestServer::ok("C"));
        QtPageFetcher f;
        QVERIFY(f.linkReadsAtOnce() > 1);
        Recorder rec;
        rec.attach(f);
        QVERIFY(f.asyncRead(srv_.url("/a"), PageRead::Link, 0));
        QVERIFY(f.asyncRead(srv_.url("/stall"), PageRead::Link, 1));
        QVERIFY(f.asyncRead(srv_.url("/b"), PageRead::Link, 2));
        QVERIFY(f.asyncRead(srv_.url("/stall"), PageRead::Link, 3));
        // Cancelled before the event loop has run, so slot 3 must not appear in any report, not
        // even in a progress.
        f.cancelAsyncRead(PageRead::Link, 3);
        QVERIFY(f.asyncRead(srv_.url("/c"), PageRead::Link, 1)); // ends the stalled read of slot 1
        QTRY_COMPARE(rec.done.size(), 3);
        QTest::qWait(50);
        QCOMPARE(rec.done.size(), 3);
        // The slots may finish in any order, so the bodies are sorted by slot before the
        // comparison. Slot 1 must hold "C", from the read that replaced the stalled one, and slot
        // 3 must be missing.
        QMap<int, QByteArray> bySlot;
        for (const FetchReport& r : rec.done)
            bySlot[r.slot] = test::readFile(r.filePath);
        QCOMPARE(bySlot, (QMap<int, QByteArray> { { 0, "A" }, { 1, "C" }, { 2, "B" } }));
        for (const FetchReport& r : rec.progress)
            QVERIFY(r.slot >= 0 && r.slot <= 2);
        QVERIFY(!f.isReading(PageRead::Link, 3));
        QCOMPARE(leftovers().size(), 3);
    }

    // Reads of the two names run side by side and report under their names.
    void twoNamesAtOnce()
    {
        srv_.route("/a", TestServer::ok("A"));
        srv_.route("/b", TestServer::ok("B"));
        QtPageFetcher f;
        Recorder rec;
        rec.attach(f);
        QVERIFY(f.asyncRead(srv_.url("/a"), PageRead::Start));
        QVERIFY(f.asyncRead(srv_.url("/b"), PageRead::Link));
        QTRY_COMPARE(rec.done.size(), 2);
        // Either read may finish first, so the expected body is chosen by the name in the report
        // and not by its position.
        for (const FetchReport& r : rec.done)
            QCOMPARE(
                test::readFile(r.filePath), r.read == PageRead::Start ? QByteArray("A") : QByteArray("B"));
    }

    // The server's authority trusted by the program's settings, or named the
    // way OpenSSL's tools take it (SSL_CERT_FILE).
    void fetchesOverTlsWhenTrusted_data()
    {
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("trusted") << false;
        QTest::newRow("SSL_CERT_FILE") << true;
    }
    void fetchesOverTlsWhenTrusted()
    {
        QFETCH(bool, fromEnvironment);
        QVERIFY2(tlsUp_, "the TLS backend (OpenSSL) is part of the set-up");
        QTemporaryDir dir;
        if (fromEnvironment) {
            const QString pem = dir.filePath(QStringLiteral("ca.pem"));
            QVERIFY(test::writeFile(pem, TestServer::certificate().toPem()));
            // The variable is set only around the call that reads it, so it cannot influence the
            // tests that follow.
            qputenv("SSL_CERT_FILE", QFile::encodeName(pem));
            trustEnvironmentCertificates();
            qunsetenv("SSL_CERT_FILE");
        } else {
            TestServer::trustCertificate();
        }
        NetStack net; // the shared one keeps the connection it tried untrusted
        QtPageFetcher f(net);
        Recorder rec;
        rec.attach(f);
        QVERIFY(f.asyncRead(tls_.url("/final"), PageRead::Start));
        QTRY_COMPARE(rec.done.size(), 1);
        // Withdrawn before the checks below, because a failing check returns from the test at once
        // and would leave the certificate trusted for what runs after it.
        TestServer::distrustCertificate();
        QVERIFY(!rec.done.first().errorCode);
        QCOMPARE(test::readFile(rec.done.first().filePath), QByteArray("<html>final</html>"));
    }

    void destroyedFetcherLeavesNoFile()
    {
        // A server of its own starts its hit count at 0, so the wait below can compare with 1
        // directly.
        TestServer srv;
        QVERIFY(srv.listen());
        TestServer::Reply stall;
        stall.stall = true;
        srv.route("/stall", stall);
        {
            QtPageFetcher f;
            QVERIFY(f.asyncRead(srv.url("/stall"), PageRead::Start));
            // The block ends only once the request has arrived, so the fetcher is destroyed with a
            // read still open.
            QTRY_COMPARE(srv.hits("/stall"), 1);
        }
        QVERIFY(leftovers().isEmpty());
    }
};

// Runs the tests on a QCoreApplication, which has the event loop that the network needs but asks
// for no display. The moc output is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestPlatformNet)
#include "tst_platform_net.moc"
