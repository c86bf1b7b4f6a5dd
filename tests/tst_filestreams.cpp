// How many files travel at once over each protocol, and a connection that
// goes away (HTTP/2 GOAWAY) refusing streams: on the recording file fetcher.
#include "app/storing.h"
#include "collector/progress.h"
#include "collector/transfer.h"
#include "storingrun.h"

#include <QtTest>

using namespace qb;
using qb::test::StoringRun;

namespace {

QStringList httpsUrls(int n, const QString& host = QStringLiteral("h2.test"))
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("https://%1/f%2.jpg").arg(host).arg(i);
    return out;
}

// The request in flight for url's file; 0 = none.
quint64 requestFor(test::World& w, const QString& url)
{
    for (const quint64 id : w.files.inFlight())
        if (w.files.find(id)->ask.url == url)
            return id;
    return 0;
}

int requestsFor(test::World& w, const QString& url)
{
    return static_cast<int>(std::count_if(w.files.requests.begin(), w.files.requests.end(),
        [&url](const test::FakeRequest& r) { return r.ask.url == url; }));
}

const RawHeaders kLength4 { { "Content-Length", "4" } };

// Answers request id whole, over HTTP/2 or not.
void answer(test::World& w, quint64 id, bool http2)
{
    w.files.head(id, 200, kLength4, http2);
    w.files.body(id, "data");
    w.files.end(id, FileEnd::Done);
}

} // namespace

class TestFileStreams : public QObject {
    Q_OBJECT
private slots:
    // optMulti bounds the files in flight over HTTP/1.1; an origin that
    // answered over HTTP/2 takes up to 100 streams; a delay means one at a time.
    void inFlight_data()
    {
        QTest::addColumn<bool>("http2");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("multi");
        QTest::addColumn<int>("inFlight");
        QTest::newRow("HTTP/1.1: optMulti") << false << 0 << 4 << 4;
        QTest::newRow("HTTP/1.1: optMulti 2") << false << 0 << 2 << 2;
        QTest::newRow("HTTP/2: the streams' cap") << true << 0 << 4 << collector::kHttp2Streams;
        QTest::newRow("HTTP/2 and a delay: one") << true << 1 << 4 << 1;
    }
    void inFlight()
    {
        QFETCH(bool, http2);
        QFETCH(int, delay);
        QFETCH(int, multi);
        QFETCH(int, inFlight);
        StoringRun run(httpsUrls(150), multi);
        test::World& w = run.w;
        w.s.opt.delay = delay;
        beginStoring(w.house);
        // Nothing is known of the origin yet: its first files go as over HTTP/1.1.
        QCOMPARE(static_cast<int>(w.files.inFlight().size()), delay > 0 ? 1 : multi);
        answer(w, w.files.inFlight().front(), http2);
        w.clock.advance(delay * 1000);
        QCOMPARE(static_cast<int>(w.files.inFlight().size()), inFlight);
        // Slots are as many as travel at once, no more.
        QVERIFY(!collector::slotView(w.collector, inFlight).busy);
        QVERIFY(collector::slotView(w.collector, inFlight - 1).busy);
    }

    // HTTP/2 at one origin does not lift optMulti for another that speaks HTTP/1.1.
    void protocolsApart()
    {
        StoringRun run(httpsUrls(10, QStringLiteral("a.test")) + httpsUrls(10, QStringLiteral("b.test")), 2);
        test::World& w = run.w;
        beginStoring(w.house);
        answer(w, requestFor(w, QStringLiteral("https://a.test/f1.jpg")), true);
        // a.test's files take streams until b.test's turn in the queue: then two over HTTP/1.1.
        int a = 0, b = 0;
        for (const quint64 id : w.files.inFlight())
            (w.files.find(id)->ask.url.contains(u"a.test") ? a : b) += 1;
        QCOMPARE(a, 9);
        QCOMPARE(b, 2);
    }

    // A connection going away refuses a stream: the file loses no attempt,
    // and neither does any file of that origin still waiting for its head.
    // They go out again as soon as the answer still coming on that
    // connection is over (a request sent while it closes could be left
    // waiting too) and it had a moment to close, and so do the files not yet sent.
    void refusedStreamSentAgain()
    {
        StoringRun run(httpsUrls(8));
        test::World& w = run.w;
        w.s.opt.retry = 0; // a failed attempt would give the file up
        beginStoring(w.house);
        answer(w, requestFor(w, httpsUrls(8)[0]), true); // HTTP/2 now: the other seven travel
        QCOMPARE(w.files.inFlight().size(), std::size_t(7));
        const QString answering = httpsUrls(8)[1];
        const quint64 kept = requestFor(w, answering);
        w.files.head(kept, 200, kLength4, true);
        w.files.body(kept, "da");

        const quint64 waiting = requestFor(w, httpsUrls(8)[3]);
        w.files.end(requestFor(w, httpsUrls(8)[2]), FileEnd::Refused);
        QVERIFY(w.files.find(waiting)->released); // not aborted: the stack ends it
        QCOMPARE(w.files.inFlight(), std::vector<quint64> { kept });
        QVERIFY(!w.fileTimer.armed()); // no pause

        w.files.body(kept, "ta");
        w.files.end(kept, FileEnd::Done);
        // The old connection's moment to close.
        w.clock.advance(collector::kClosingMs - 1);
        QVERIFY(w.files.inFlight().empty());
        w.clock.advance(1);
        for (const QString& url : httpsUrls(8).mid(2)) {
            QCOMPARE(requestsFor(w, url), 2);
            QVERIFY(requestFor(w, url) != 0);
            QCOMPARE(collector::fileView(w.collector, url).retry, 0);
        }
        for (const QString& url : httpsUrls(8).mid(2))
            answer(w, requestFor(w, url), true);
        QCOMPARE(run.lastMessage(), test::batchDoneText(8, 8));
        QCOMPARE(collector::tally(w.collector).failed, 0);
    }

    // Nothing else coming from the origin: the refused request goes out again
    // as soon as the old connection had its moment to close.
    void refusedAloneSentSoon()
    {
        StoringRun run(httpsUrls(2));
        test::World& w = run.w;
        beginStoring(w.house);
        answer(w, requestFor(w, httpsUrls(2)[0]), true);
        w.files.end(requestFor(w, httpsUrls(2)[1]), FileEnd::Refused);
        QCOMPARE(requestsFor(w, httpsUrls(2)[1]), 1);
        w.clock.advance(collector::kClosingMs);
        QCOMPARE(requestsFor(w, httpsUrls(2)[1]), 2);
        QVERIFY(requestFor(w, httpsUrls(2)[1]) != 0);
    }

    // A request sent again after a refusal may be left waiting as well (the
    // stack sent it while the old connection closed): with no head after a
    // few seconds it goes once more, at no cost. With its head, the usual
    // silence rule holds.
    void resentLeftWaiting()
    {
        StoringRun run(httpsUrls(3));
        test::World& w = run.w;
        w.s.opt.retry = 0;
        beginStoring(w.house);
        answer(w, requestFor(w, httpsUrls(3)[0]), true);
        w.files.end(requestFor(w, httpsUrls(3)[1]), FileEnd::Refused);
        w.files.end(requestFor(w, httpsUrls(3)[2]), FileEnd::Refused);
        w.clock.advance(collector::kClosingMs);
        const quint64 stuck = requestFor(w, httpsUrls(3)[1]);
        const quint64 answering = requestFor(w, httpsUrls(3)[2]);
        const int sent = requestsFor(w, httpsUrls(3)[1]);
        w.files.head(answering, 200, kLength4, true);
        w.clock.advance(collector::kResentHeadMs - 1);
        QVERIFY(w.files.live(stuck));
        w.clock.advance(1);
        QVERIFY(w.files.find(stuck)->released);
        QCOMPARE(requestsFor(w, httpsUrls(3)[1]), sent + 1);
        QCOMPARE(collector::fileView(w.collector, httpsUrls(3)[1]).retry, 0);
        QVERIFY(w.files.live(answering)); // its head came: 64 s are its wait
        w.clock.advance(collector::kResentHeadMs);
        QCOMPARE(requestsFor(w, httpsUrls(3)[1]), sent + 2);
        answer(w, requestFor(w, httpsUrls(3)[1]), true);
        w.files.body(answering, "data");
        w.files.end(answering, FileEnd::Done);
        QCOMPARE(run.lastMessage(), test::batchDoneText(3, 3));
    }

    // On an HTTP/2 origin the stack may leave a request waiting without a
    // refusal (the server ended the connection after its last stream): one
    // with no head after a few seconds goes again at no cost; one whose head
    // came keeps the usual silence rule.
    void http2NoHeadSentAgain()
    {
        StoringRun run(httpsUrls(3), 1); // the first alone: the others go once HTTP/2 is known
        test::World& w = run.w;
        w.s.opt.retry = 0;
        beginStoring(w.house);
        answer(w, requestFor(w, httpsUrls(3)[0]), true);
        const quint64 waiting = requestFor(w, httpsUrls(3)[1]);
        const quint64 answering = requestFor(w, httpsUrls(3)[2]);
        w.files.head(answering, 200, kLength4, true);
        w.clock.advance(collector::kResentHeadMs);
        QVERIFY(w.files.find(waiting)->released);
        QCOMPARE(requestsFor(w, httpsUrls(3)[1]), 2);
        QCOMPARE(collector::fileView(w.collector, httpsUrls(3)[1]).retry, 0);
        QVERIFY(w.files.live(answering));
        answer(w, requestFor(w, httpsUrls(3)[1]), true);
        w.files.body(answering, "data");
        w.files.end(answering, FileEnd::Done);
        QCOMPARE(run.lastMessage(), test::batchDoneText(3, 3));
    }

    // A server that refuses every stream is not asked for ever: past a few
    // free sends, a refusal costs the attempt.
    void refusalsBounded()
    {
        StoringRun run({ QStringLiteral("https://h2.test/f1.jpg") });
        test::World& w = run.w;
        w.s.opt.retry = 1;
        beginStoring(w.house);
        const QString url = QStringLiteral("https://h2.test/f1.jpg");
        int sends = 0;
        while (const quint64 id = requestFor(w, url)) {
            w.files.end(id, FileEnd::Refused);
            QVERIFY(++sends < 20);
            if (w.fileTimer.armed())
                break;
            w.clock.advance(collector::kClosingMs);
        }
        QCOMPARE(sends, 4); // three sent again for nothing, the fourth refusal failed the attempt
        QCOMPARE(collector::fileView(w.collector, url).retry, 1);
        run.pump();
        while (const quint64 id = requestFor(w, url)) {
            w.files.end(id, FileEnd::Refused);
            QVERIFY(++sends < 20);
            w.clock.advance(collector::kClosingMs);
        }
        QCOMPARE(sends, 8);
        QCOMPARE(w.list.rowIcon(1), RowIcon::Failed);
    }

    // Each stream is timed on its own: one that falls silent fails its
    // attempt while its neighbours on the connection go on.
    void silencePerStream()
    {
        StoringRun run(httpsUrls(3));
        test::World& w = run.w;
        w.s.opt.retry = 1;
        beginStoring(w.house);
        answer(w, requestFor(w, httpsUrls(3)[0]), true);
        const quint64 talking = requestFor(w, httpsUrls(3)[1]);
        const quint64 silent = requestFor(w, httpsUrls(3)[2]);
        w.files.head(talking, 200, { { "Content-Length", "100" } }, true);
        w.files.head(silent, 200, { { "Content-Length", "100" } }, true);
        for (int s = 0; s < 3; ++s) {
            w.clock.advance(40000);
            w.files.body(talking, "x");
        }
        QCOMPARE(
            collector::fileView(w.collector, httpsUrls(3)[1]).stage, collector::FileView::Stage::Travelling);
        QCOMPARE(collector::fileView(w.collector, httpsUrls(3)[2]).stage, collector::FileView::Stage::Paused);
        QVERIFY(!w.files.live(silent));
    }
};

QTEST_GUILESS_MAIN(TestFileStreams)
#include "tst_filestreams.moc"
