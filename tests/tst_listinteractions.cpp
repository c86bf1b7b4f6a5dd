#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "views/listinteractions.h"

#include "fakes.h"

#include <QtTest>

using namespace qb;
Q_DECLARE_METATYPE(qb::Switches)

namespace {

void fillList(test::World& w, int rows)
{
    const int first = w.list.rowCount() + 1;
    for (int r = first; r < first + rows; ++r)
        w.list.addRow(
            QStringLiteral("f%1").arg(r), RowIcon::Waiting, QStringLiteral("http://h.test/f%1.jpg").arg(r));
}

} // namespace

class TestListInteractions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerSort_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("column"); // of the last sort
        QTest::addColumn<bool>("ascending"); // of the last sort
        QTest::newRow("once") << QList<int> { 1 } << 0 << true;
        QTest::newRow("twice") << QList<int> { 1, 1 } << 0 << false;
        QTest::newRow("three times") << QList<int> { 1, 1, 1 } << 0 << true;
        // One toggle for both columns.
        QTest::newRow("name then url") << QList<int> { 1, 2 } << 1 << false;
    }
    void headerSort()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, column);
        QFETCH(bool, ascending);
        test::World w;
        fillList(w, 3);
        for (int c : clicks)
            w.list.onHeaderClick(c);
        QVERIFY(w.list.sorted);
        QCOMPARE(w.list.sortColumn, column);
        QCOMPARE(w.list.sortAscending, ascending);
    }

    void headerIgnored_data()
    {
        QTest::addColumn<Switches>("sw");
        QTest::newRow("list check boxes shown") << Switches { false, false, true };
        QTest::newRow("automatic mode") << Switches { true, false, false };
    }
    void headerIgnored()
    {
        QFETCH(Switches, sw);
        test::World w;
        fillList(w, 3);
        w.s.sw = sw;
        w.list.onHeaderClick(1);
        QVERIFY(!w.list.sorted);
        QCOMPARE(w.list.sortColumn, -1);
        QCOMPARE(w.s.views.listSortToggle, 0);
    }

    void tickFollowsStoredEntry()
    {
        test::World w;
        fillList(w, 5);
        w.list.onItemCheck(3);
        QCOMPARE(w.s.dl.tickedFiles.size(), std::size_t(5));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w.s.dl.tickedFiles[static_cast<std::size_t>(i)].isEmpty(), i != 2);

        w.list.onItemCheck(3); // untick
        QVERIFY(w.s.dl.tickedFiles[2].isEmpty());
        w.list.onItemCheck(3); // tick again
        QCOMPARE(w.s.dl.tickedFiles[2], QStringLiteral("http://h.test/f3.jpg"));

        // A storing run with the list's check boxes shown queues exactly that row.
        w.s.sw.listChecks = true;
        collector::buildFileQueue(w.ctx);
        QCOMPARE(w.s.dl.queueCount, 1);
        QCOMPARE(w.s.dl.fileQueueRow.at(0), 3);
    }

    void tickKeepsEntriesWhenListGrows()
    {
        test::World w;
        fillList(w, 2);
        w.list.onItemCheck(1);
        fillList(w, 2); // rows 3 and 4 arrive later
        w.list.onItemCheck(4);
        QCOMPARE(w.s.dl.tickedFiles.size(), std::size_t(4));
        QCOMPARE(w.s.dl.tickedFiles[0], QStringLiteral("http://h.test/f1.jpg"));
        QCOMPARE(w.s.dl.tickedFiles[3], QStringLiteral("http://h.test/f4.jpg"));
    }

    void copyUsesLeftClickedRow()
    {
        test::World w;
        fillList(w, 3);
        w.list.onItemClick(2);
        QCOMPARE(w.s.str.selectedUrl, QStringLiteral("http://h.test/f2.jpg"));
        QCOMPARE(w.status.text(panel::Folder), QStringLiteral(u"URL： http://h.test/f2.jpg"));
        // The right button opens the menu; it does not select.
        if (w.list.onMouseDown)
            w.list.onMouseDown(2);
        views::copySelectedUrl(w.ctx);
        QCOMPARE(w.prompt.clipboard, QStringLiteral("http://h.test/f2.jpg"));
    }

    void copyWithNothingSelected()
    {
        test::World w;
        w.prompt.clipboard = QStringLiteral("old");
        views::copySelectedUrl(w.ctx);
        QCOMPARE(w.prompt.clipboard, QString());
    }
};

QTEST_GUILESS_MAIN(TestListInteractions)
#include "tst_listinteractions.moc"
