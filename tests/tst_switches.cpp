/*
 * Checks that the three switches, their status panels, the check boxes of both panes, the run bit
 * and the store command stay in step. setSwitches stores the value and writes the panel texts but
 * leaves the run bit alone, whereas a click on a panel goes through onPanelClick and can change
 * the bit, the panes and the ticks as well. The click tests start from a browsed world with nine
 * links, three tree nodes and one listed file, and the link table must come through the clicks at
 * its full size.
 */
#include "base/switches.h"
#include "base/vocab.h"
#include "browsed.h"
#include "crawler/nextstep.h"
#include "fakes.h"

#include <QtTest>

using namespace qb;
// Lets the test tables carry Switches values, which QtTest handles as a meta type. The macro has
// to stand at global scope, hence the qualified name.
Q_DECLARE_METATYPE(qb::Switches)

class TestSwitches : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelsShowTheValue_data()
    {
        QTest::addColumn<Switches>("sw");
        QTest::addColumn<QStringList>("panels");
        QTest::newRow("manual") << Switches {}
                                << QStringList { panel::Manual, panel::TreeOff, panel::ListOff };
        // The values are in the order automatic, treeChecks, listChecks.
        QTest::newRow("pages ticked") << Switches { false, true, false }
                                      << QStringList { panel::Manual, panel::TreeOn, panel::ListOff };
        QTest::newRow("files ticked") << Switches { false, false, true }
                                      << QStringList { panel::Manual, panel::TreeOff, panel::ListOn };
        // In automatic mode the two check box panels are blank rather than showing "off".
        QTest::newRow("automatic") << Switches { true, false, false }
                                   << QStringList { panel::Automatic, QString(), QString() };
    }
    void panelsShowTheValue()
    {
        QFETCH(Switches, sw);
        QFETCH(QStringList, panels);
        test::World w;
        // Set before the call in the manual cases too, so a setSwitches that derived the bit from
        // the mode would be caught.
        w.s.stateFlags = flag::autoMode;
        setSwitches(w.s, w.status, sw);
        QCOMPARE(w.s.sw, sw);
        QCOMPARE(w.status.text(panel::Mode), panels[0]);
        QCOMPARE(w.status.text(panel::TreeChecks), panels[1]);
        QCOMPARE(w.status.text(panel::ListChecks), panels[2]);
        QCOMPARE(w.s.stateFlags, flag::autoMode); // the run bit is not the switch
    }

    // The panel-click state machine, from a browsed table with one file listed.
    void panelClicks_data()
    {
        QTest::addColumn<Switches>("start");
        QTest::addColumn<bool>("runBit"); // flag::autoMode before the clicks
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("panels"); // panels 3, 4 and 5 afterwards, joined by "|"
        QTest::addColumn<bool>("runBitAfter");
        QTest::addColumn<QString>("boxes"); // "T" tree boxes shown, "L" list boxes shown
        QTest::addColumn<int>("nodes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("store"); // the store command afterwards (enabled at the start)
        const Switches manual {}, automatic { true, false, false };
        // Going automatic empties tree and list and disables the store command, while the nine
        // links stay in the table.
        QTest::newRow("manual -> automatic")
            << manual << false << QList<int> { 3 } << u"自動||"_qs << true << "" << 0 << 0 << false;
        // setSwitches does not empty the panes, so this case starts in automatic mode with three
        // nodes and one row, and the click back to manual must leave them there.
        QTest::newRow("automatic -> manual") << automatic << true << QList<int> { 3 }
                                             << u"手動|\u3000L|\u3000R"_qs << false << "" << 3 << 1 << true;
        // The first click empties the panes. The second restores only the mode and its panel
        // texts, so nodes and rows stay at 0 and the store command stays off.
        QTest::newRow("there and back: nothing refilled")
            << manual << false << QList<int> { 3, 3 } << u"手動|\u3000L|\u3000R"_qs << false << "" << 0 << 0
            << false;
        // Empty panels 4 and 5 and the message panels change nothing, the run bit included.
        QTest::newRow("automatic: other panels")
            << automatic << true << QList<int> { 4, 5, 1, 2 } << u"自動||"_qs << true << "" << 3 << 1 << true;
        QTest::newRow("manual: message panels") << manual << true << QList<int> { 1, 2, 0, 6 }
                                                << u"手動|\u3000L|\u3000R"_qs << true << "" << 3 << 1 << true;
        // Showing or hiding either pane's boxes keeps the list's rows.
        QTest::newRow("tree boxes on") << manual << true << QList<int> { 4 } << u"手動|\u25A1L|\u3000R"_qs
                                       << false << "T" << 3 << 1 << true;
        // A second click on the same panel takes the boxes away again.
        QTest::newRow("tree boxes off") << manual << false << QList<int> { 4, 4 }
                                        << u"手動|\u3000L|\u3000R"_qs << false << "" << 3 << 1 << true;
        // At most one pane shows check boxes.
        QTest::newRow("L then R") << manual << false << QList<int> { 4, 5 } << u"手動|\u3000L|\u25A1R"_qs
                                  << false << "L" << 3 << 1 << true;
        // The click on 4 also switches off what the click on 5 had switched on, so only the tree
        // ends with boxes.
        QTest::newRow("R then L") << manual << false << QList<int> { 5, 4 } << u"手動|\u25A1L|\u3000R"_qs
                                  << false << "T" << 3 << 1 << true;
        // The run bit goes from set to clear: changing the boxes drops it, unlike a click on a
        // message panel.
        QTest::newRow("list boxes on") << manual << true << QList<int> { 5 } << u"手動|\u3000L|\u25A1R"_qs
                                       << false << "L" << 3 << 1 << true;
        QTest::newRow("list boxes off") << manual << false << QList<int> { 5, 5 }
                                        << u"手動|\u3000L|\u3000R"_qs << false << "" << 3 << 1 << true;
    }
    void panelClicks()
    {
        QFETCH(Switches, start);
        QFETCH(bool, runBit);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, boxes);
        test::World w;
        test::browse(w);
        setSwitches(w.s, w.status, start);
        // Needs its own step, since setSwitches never touches the bit.
        if (runBit)
            w.s.set(flag::autoMode);
        for (const int panel : clicks)
            w.status.onPanelClick(panel);
        // Joining the texts lets one column cover three panels; automatic mode gives two bare
        // separators after the mode.
        const QString panels = w.status.text(panel::Mode) + u'|' + w.status.text(panel::TreeChecks) + u'|'
            + w.status.text(panel::ListChecks);
        QTEST(panels, "panels");
        QTEST(w.s.has(flag::autoMode), "runBitAfter");
        // The switch is compared with the panel text and, below, the boxes with the panes
        // themselves, so value and display cannot drift apart unnoticed.
        QCOMPARE(w.s.sw.automatic, w.status.text(panel::Mode) == panel::Automatic);
        QCOMPARE(w.s.sw.treeChecks, boxes.contains(u'T'));
        QCOMPARE(w.s.sw.listChecks, boxes.contains(u'L'));
        QCOMPARE(w.tree.checkBoxes, boxes.contains(u'T'));
        QCOMPARE(w.list.checkBoxes, boxes.contains(u'L'));
        QTEST(w.tree.nodeCount(), "nodes");
        // nodeLink holds one link index for each tree node, so emptying the tree has to empty it
        // too.
        QCOMPARE(w.s.table.nodeLink.size(), static_cast<std::size_t>(w.tree.nodeCount()));
        QTEST(w.list.rowCount(), "rows");
        QTEST(w.commands.isEnabled(Command::FileBegin), "store");
        QCOMPARE(w.s.table.count, 9); // the link table stays
    }

    // Page ticks start from nothing each time the tree's boxes appear; hiding
    // them keeps the ticks.
    void pageTicksResetOnShow()
    {
        test::World w;
        test::browse(w);
        w.status.onPanelClick(panel::TreeChecks);
        // Node and link numbers differ: ticking node 3 marks link 4.
        w.tree.onNodeCheck(3);
        w.status.onPanelClick(panel::TreeChecks);
        // Read after the second click has hidden the boxes; the third click, which shows them
        // again, is the one that clears the tick.
        QCOMPARE(w.s.table.links[4].ticked, 1);
        w.status.onPanelClick(panel::TreeChecks);
        QCOMPARE(w.s.table.links[4].ticked, 0);
    }

    // "R" keeps the rows as they are, whichever page the cursor names (a
    // walk leaves it where it ended), with fresh boxes: the list's ticks go,
    // a stored file stays shown as stored.
    void listChecksKeepTheRows_data()
    {
        QTest::addColumn<int>("curLink");
        QTest::addColumn<bool>("rows");
        QTest::newRow("the listed page") << 0 << true;
        QTest::newRow("another page") << 4 << true;
        QTest::newRow("a page without files of the type") << 2 << true;
        QTest::newRow("an empty list") << 0 << false;
    }
    void listChecksKeepTheRows()
    {
        QFETCH(int, curLink);
        QFETCH(bool, rows);
        test::World w;
        test::browse(w);
        // Moves the cursor to the page under test. The list still holds a.jpg afterwards, even for
        // a page other than the listed one.
        crawler::pageClicked(
            w.crawler, { curLink, w.s.table.links[static_cast<std::size_t>(curLink)].url, 0, 0, 0 }, false);
        if (rows) {
            addRow(w.s.rows, w.list, QStringLiteral("B"), test::kTop + "b.jpg");
            // Icon and tick are set on the same row to tell them apart: the click must clear the
            // tick and keep the icon.
            setFileIcon(w.s.rows, w.list, test::kTop + "a.jpg", RowIcon::Stored);
            w.s.rows.rows[0].ticked = true;
        } else {
            clearRows(w.s.rows, w.list);
            // Turned off by hand, so the check below shows that the click does not enable storing
            // for an empty list.
            w.commands.setEnabled(Command::FileBegin, false);
        }
        // A page tick, which the click clears along with the row ticks, but only when there are
        // rows.
        w.s.table.links[2].ticked = 1;
        // A value other than zero, so that a click which reset the sort direction would show.
        w.views.own.listSortToggle = 1;
        w.status.onPanelClick(panel::ListChecks);
        QVERIFY(w.list.checkBoxes);
        const QStringList kept { "A|" + test::kTop + "a.jpg", "B|" + test::kTop + "b.jpg" };
        QCOMPARE(test::listRows(w.list), rows ? kept : QStringList {});
        if (rows) {
            QCOMPARE(w.list.rows[0].icon, RowIcon::Stored);
            QCOMPARE(w.list.rows[1].icon, RowIcon::Waiting);
        }
        QCOMPARE(w.commands.isEnabled(Command::FileBegin), rows);
        // True for an empty list as well, so this check says something only in the cases with
        // rows.
        QVERIFY(std::none_of(
            w.s.rows.rows.begin(), w.s.rows.rows.end(), [](const ListRow& r) { return r.ticked; }));
        // With an empty list the boxes still appear, but the page tick stays at 1.
        QCOMPARE(w.s.table.links[2].ticked, rows ? 0 : 1);
        QCOMPARE(w.views.own.listSortToggle, 1);
    }
};

// The panes and the status bar are fakes, so the tests need no GUI application and no display.
QTEST_GUILESS_MAIN(TestSwitches)
#include "tst_switches.moc"
