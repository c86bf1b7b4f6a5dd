/*
 * Checks what clicks in the file list do to the stored state. The tests fill a fake world with
 * rows, act through the list's callbacks and then compare the stored rows, the sort settings, the
 * selected address or the clipboard. Rows are counted from 1 in the list but from 0 in the stored
 * vector, and ticks reach their entry through a row id, not through a position.
 */
#include "app/storing.h"
#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "views/listinteractions.h"

#include "fakes.h"

#include <QtTest>

using namespace qb;
// Lets Switches be used as a test data column. The macro has to stand outside any namespace, hence
// the full name.
Q_DECLARE_METATYPE(qb::Switches)

namespace {

// Numbers go on from the rows already present: a second call after two rows adds f3 and f4. After
// clearing, they start at 1 again.
void fillList(test::World& w, int rows)
{
    const int first = w.list.rowCount() + 1;
    for (int r = first; r < first + rows; ++r)
        w.addRow(QStringLiteral("http://h.test/f%1.jpg").arg(r), QStringLiteral("f%1").arg(r));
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
        // Clicks name columns from 1, while sortColumn counts from 0, so a click on 1 is expected
        // as 0.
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
        // -1 means that no column has been sorted yet. The toggle must stay at 0 too, so that an
        // ignored click does not change the direction of a later sort.
        QCOMPARE(w.list.sortColumn, -1);
        QCOMPARE(w.views.own.listSortToggle, 0);
    }

    void tickFollowsStoredEntry()
    {
        test::World w;
        fillList(w, 5);
        // Row 3 in the list is entry 2 in the vector, and no other entry may change.
        w.list.check(3);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w.s.rows.rows[static_cast<std::size_t>(i)].ticked, i == 2);

        w.list.check(3); // untick
        QVERIFY(!w.s.rows.rows[2].ticked);
        // Each check flips the state, so this third one leaves the row ticked for the storing run
        // below.
        w.list.check(3); // tick again
        QVERIFY(w.s.rows.rows[2].ticked);

        // A storing run with the list's check boxes shown queues exactly that row.
        w.s.sw.listChecks = true;
        // The folder is given with a closing slash, which QDir::tempPath leaves off.
        w.s.str.storeFolder = QDir::tempPath() + u'/';
        beginStoring(w.house);
        QCOMPARE(collector::queuedUrls(w.collector),
            std::vector<QString> { QStringLiteral("http://h.test/f3.jpg") });
    }

    void tickKeepsEntriesWhenListGrows()
    {
        test::World w;
        fillList(w, 2);
        w.list.check(1);
        fillList(w, 2); // rows 3 and 4 arrive later
        // The new rows must not shift or clear the earlier tick, and the fourth row must lead to
        // the entry added last.
        w.list.check(4);
        const std::vector<bool> ticked { w.s.rows.rows[0].ticked, w.s.rows.rows[1].ticked,
            w.s.rows.rows[2].ticked, w.s.rows.rows[3].ticked };
        QCOMPARE(ticked, (std::vector<bool> { true, false, false, true }));
    }

    // A row emptied away names nothing: its id is not reused by the rows that follow.
    void tickOfAnEmptiedRowIsIgnored()
    {
        test::World w;
        fillList(w, 2);
        // Taken before the rows are cleared. Three new rows follow, so position 2 exists again and
        // a lookup by position would wrongly tick it.
        const RowId old = w.list.idAt(2);
        clearRows(w.s.rows, w.list);
        fillList(w, 3);
        w.list.onItemCheck(old);
        for (const ListRow& r : w.s.rows.rows)
            QVERIFY(!r.ticked);
    }

    void copyUsesLeftClickedRow()
    {
        test::World w;
        fillList(w, 3);
        w.list.click(2);
        QCOMPARE(w.s.str.selectedUrl, QStringLiteral("http://h.test/f2.jpg"));
        QCOMPARE(w.status.text(panel::Folder), QStringLiteral(u"URL： http://h.test/f2.jpg"));
        // The right button opens the menu; it does not select.
        if (w.list.onMouseDown)
            w.list.onMouseDown(2);
        // Copies after the right button was used on the row, which shows that the selection made
        // by the left click is still in place.
        views::copySelectedUrl(w.views);
        QCOMPARE(w.prompt.clipboard, QStringLiteral("http://h.test/f2.jpg"));
    }

    void copyWithNothingSelected()
    {
        test::World w;
        // Old content makes the result clear: copying with no selection empties the clipboard
        // instead of leaving it alone.
        w.prompt.clipboard = QStringLiteral("old");
        views::copySelectedUrl(w.views);
        QCOMPARE(w.prompt.clipboard, QString());
    }
};

QTEST_GUILESS_MAIN(TestListInteractions)
#include "tst_listinteractions.moc"
