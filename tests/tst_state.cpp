/*
 * Checks small helpers of the shared state without any fakes: sorting URLs by their ending,
 * growing the link table and adding within 16 bits. The tests are independent and share no data.
 */
#include "base/int16.h"
#include "base/state.h"
#include "base/urlkind.h"

#include <QtTest>

using namespace qb;

class TestState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("page");
        QTest::newRow("slash") << "http://h/a/" << true;
        QTest::newRow("htm") << "http://h/a.HTM" << true;
        QTest::newRow("html") << "http://h/a.html" << true;
        QTest::newRow("shtml") << "http://h/a.shtml" << true;
        // The ending of the whole URL decides, so a query after .html makes it no page.
        QTest::newRow("query") << "http://h/a.html?x=1" << false;
        QTest::newRow("file") << "http://h/a.jpg" << false;
    }
    void pageUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, page);
        QCOMPARE(isPageUrl(url), page);
    }
    // "other" is every file type but the named ones, each of which it leaves out.
    void otherLeavesOutTheNamedTypes()
    {
        for (const QString& type : fileTypeNames()) {
            if (type == kOtherType)
                continue;
            // Upper case shows that the type is matched whatever the letter case of the URL.
            const QString url = QStringLiteral("http://h/a.") + type.toUpper();
            QVERIFY2(matchesFileType(url, type), qPrintable(url));
            QVERIFY2(!matchesFileType(url, kOtherType), qPrintable(url));
        }
        QVERIFY(matchesFileType(u"http://h/a.php", kOtherType));
    }
    void growKeepsEntries()
    {
        LinkTable t;
        t.links[0].url = QStringLiteral("a");
        // Growing leaves one slot beyond count: 3 gives indexes 0 to 3, and the new last one
        // starts zeroed.
        t.count = 3;
        growLinkTable(t);
        QCOMPARE(t.links.size(), std::size_t(4));
        QCOMPARE(t.links[0].url, QStringLiteral("a"));
        QCOMPARE(t.links[3].firstChild, 0);
    }
    void int16Cap()
    {
        // Starts at 32766: the first add reaches the limit, the second is refused and must leave v
        // unchanged.
        int v = int16::kMax - 1;
        QVERIFY(int16::tryAdd(v, 1));
        QCOMPARE(v, 32767);
        QVERIFY(!int16::tryAdd(v, 1));
        QCOMPARE(v, 32767);
    }
};

QTEST_GUILESS_MAIN(TestState)
#include "tst_state.moc"
