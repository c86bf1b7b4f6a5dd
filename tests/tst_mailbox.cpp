// The mailbox the roof hands news over in: order, run to completion, Stop,
// and a crawl whose Stop comes while its page's files are on their way.

#include "app/mailbox.h"
#include "app/storing.h"
#include "app/wiring.h"
#include "base/switches.h"
#include "base/vocab.h"
#include "collector/dispatch.h"
#include "collector/downloadqueue.h"
#include "crawler/crawlcontrol.h"
#include "crawler/nextstep.h"
#include "fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

class TestMailbox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Messages run in the order posted; one posted while another runs joins
    // the back of the queue and runs after it, never inside it.
    void drainsInOrder()
    {
        test::FakeTimer timer;
        Mailbox m(timer);
        QStringList log;
        m.step([&] {
            log << "a{";
            m.news([&] { log << "c"; });
            m.drain(); // inside a message: the drain that runs goes on
            log << "}a";
        });
        m.news([&] {
            log << "b";
            m.step([&] { log << "d"; });
        });
        QVERIFY(timer.armed());
        timer.tickDue();
        QCOMPARE(log, QStringList({ "a{", "}a", "b", "c", "d" }));
        QVERIFY(m.empty());
        QVERIFY(!timer.isEnabled());
    }

    // A post outside a drain asks for one at the loop's next turn; within a
    // drain it needs none, and a drain that ran leaves no tick behind.
    void drainTimerOnlyWhenNeeded()
    {
        test::FakeTimer timer;
        Mailbox m(timer);
        QVERIFY(!timer.isEnabled());
        m.step([&] { m.news([] {}); });
        QVERIFY(timer.atOnce);
        m.drain();
        QVERIFY(!timer.isEnabled());
        QVERIFY(m.empty());
        m.drain(); // nothing queued: nothing happens
        QVERIFY(!timer.isEnabled());
    }

    // A Stop posted mid-drain ends the run: the steps queued behind it when
    // its turn comes never run, the news still shows, and what the Stop
    // itself posts is delivered.
    void stopMidDrain()
    {
        test::FakeTimer timer;
        Mailbox m(timer);
        QStringList log;
        m.step([&] {
            log << "a";
            m.postStop([&] {
                log << "stop";
                m.step([&] { log << "after stop"; });
            });
            m.step([&] { log << "dropped 1"; });
        });
        m.step([&] {
            log << "b"; // queued before the Stop: it runs
            m.news([&] { log << "news"; });
            m.step([&] { log << "dropped 2"; });
        });
        m.drain();
        QCOMPARE(log, QStringList({ "a", "b", "stop", "news", "after stop" }));
        QVERIFY(m.empty());
    }

    // The start page of an automatic crawl is read and lists its files, and
    // the Stop comes before storing has them: none of them is asked for and
    // the walk takes no next step. The next crawl is not held up by them.
    void stopWhileFilesAreOnTheirWay()
    {
        test::World w;
        QTemporaryDir store;
        QTemporaryDir pages;
        w.s.str.storeFolder = store.path() + u'/';
        setSwitches(w.s, w.status, { true, false, false });
        w.s.opt.level = 2;
        const QString url = QStringLiteral("http://h/s/index.html");
        const QString file = pages.filePath(QStringLiteral("index.html"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body><a href=\"f1.jpg\">1</a><a href=\"f2.jpg\">2</a><a "
                "href=\"a.html\">a</a></body></html>");
        f.close();
        FetchReport read;
        read.read = PageRead::Start;
        read.url = url;
        read.filePath = file;
        read.expected = read.received = f.size();
        read.status = 200;
        read.contentType = QStringLiteral("text/html");
        read.step = FetchStep::EndDownload;
        const auto startRead = [&] {
            crawler::startCrawl(w.crawler, url);
            w.drain();
            QVERIFY(w.fetcher.outstanding.count(PageRead::Start) == 1);
            QFile::copy(file, file + u'~'); // the crawl takes the page file away
        };

        startRead();
        Mailbox& m = w.house.mail;
        m.step([&] {
            m.postStop([&] { crawler::stopCrawl(w.crawler); });
            w.fetcher.onComplete(read); // the page's files are posted behind the Stop
        });
        m.drain();

        QCOMPARE(w.list.rowCount(), 2);
        for (int k = 0; k < collector::kMaxMulti; ++k)
            QCOMPARE(w.wire(k).connects, 0);
        QVERIFY(!collector::storingRunning(w.collector));
        QVERIFY(!w.urlTimer.armed());
        QVERIFY(!crawler::cursorBusy(w.crawler));
        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"停止しました"));

        QFile::rename(file + u'~', file);
        startRead();
        w.fetcher.onComplete(read);
        QCOMPARE(collector::queuedUrls(w.collector),
            std::vector<QString>(
                { QStringLiteral("http://h/s/f1.jpg"), QStringLiteral("http://h/s/f2.jpg") }));
        QCOMPARE(w.wire(0).connects + w.wire(1).connects, 2);
        // Once storing has them, the walk's next step comes at once: a.html.
        QVERIFY(w.urlTimer.atOnce);
        w.urlTimer.tickDue();
        QCOMPARE(w.fetcher.reads.back().url, QStringLiteral("http://h/s/a.html"));
    }
};

QTEST_GUILESS_MAIN(TestMailbox)
#include "tst_mailbox.moc"
