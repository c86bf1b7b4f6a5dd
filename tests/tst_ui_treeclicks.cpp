/*
 * Sends mouse clicks and combo box signals to the main window's widgets, then checks the crawler's
 * walk point, the tree, the file list and the status bar panels. Each test builds its own Fixture,
 * waits until the window is exposed and fills it through test::browse, so no window state passes
 * between tests. Within a test the order counts, because later checks compare with the selection,
 * switches or rows that earlier clicks left.
 */
#include "base/vocab.h"
#include "browsed.h"
#include "crawler/walkpoint.h"
#include "mainwindowfixture.h"
#include "platform/ui/qtfilelist.h"
#include "platform/ui/qttreeview.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QtTest>

using namespace qb;
using test::Fixture;
using test::kTop;

namespace {

// Joins each row's text and URL with a bar, so one comparison covers content, order and row count.
// The port numbers rows from 1, hence the inclusive upper bound; an empty list gives an empty
// result.
QStringList rows(const QtFileList& list)
{
    QStringList out;
    for (int r = 1; r <= list.rowCount(); ++r)
        out << list.rowText(r) + u'|' + list.rowUrl(r);
    return out;
}

} // namespace

// The tree's and the status bar's events reach their handlers through the
// real widgets.
class TstUiTreeClicks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode moves the standard paths to separate test folders, so a run stays away from the
    // user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void nodeClicksAndThePopup()
    {
        Fixture f(test::defaultIni());
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        test::browse(f.w->state(), f.w->treePort(), f.w->listPort(), f.w->commands());
        // An item under a collapsed parent has no visible rectangle, so the clicks aimed below
        // would miss it.
        f.w->treePort().setExpanded(1, true);
        auto* view = f.child<QTreeWidget>("treView");
        // Looks the rectangle up anew on each call. The result is in viewport coordinates, so the
        // clicks must go to view->viewport() and not to the view.
        const auto at = [&](int node) { return view->visualItemRect(f.w->treePort().item(node)).center(); };

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(3));
        // Node and link numbers are separate counts: node 3 stands for link 4, while node 2
        // further down stands for link 2.
        QCOMPARE(crawler::walkPoint(f.w->house().crawler).curLink, 4);
        QCOMPARE(rows(f.w->listPort()), (QStringList { "D|" + kTop + "p2/d.jpg", "-|" + kTop + "p2/e.jpg" }));
        QCOMPARE(f.w->treePort().image(3), NodeIcon::OpenScanned);
        QCOMPARE(f.panel(panel::Folder), panel::UrlPrefix + kTop + "p2/");

        // The right button opens the pop-up menu and selects nothing.
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at(1));
        QTRY_VERIFY(f.w->popupMenu()->isVisible());
        // An open pop-up would take the next mouse click, so it is closed before the tree is
        // clicked again.
        f.w->popupMenu()->hide();
        // The right click landed on node 1, yet the URL and the link are still those of node 3.
        QCOMPARE(f.w->state().str.selectedUrl, kTop + "p2/");
        QCOMPARE(crawler::walkPoint(f.w->house().crawler).curLink, 4);

        // An unscanned page: the tree waits for the fetch.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(2));
        QCOMPARE(crawler::walkPoint(f.w->house().crawler).curLink, 2);
        QVERIFY(!view->isEnabled());
        QVERIFY(crawler::walkPoint(f.w->house().crawler).rangeOpen);
    }

    void panelClicks()
    {
        Fixture f(test::defaultIni());
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        test::browse(f.w->state(), f.w->treePort(), f.w->listPort(), f.w->commands());
        QtStatusBar& bar = f.w->statusPort();
        // The list's check boxes are switched on first, so that the later check can show the mode
        // change switching them off.
        QTest::mouseClick(bar.label(panel::ListChecks), Qt::LeftButton);
        QCOMPARE(bar.label(panel::ListChecks)->text(), panel::ListOn);
        QVERIFY(f.w->listPort().checkBoxesShown());
        QTest::mouseClick(bar.label(panel::Mode), Qt::LeftButton);
        QCOMPARE(bar.label(panel::Mode)->text(), panel::Automatic);
        QCOMPARE(bar.label(panel::TreeChecks)->text(), QString());
        QCOMPARE(f.w->treePort().nodeCount(), 0);
        QCOMPARE(f.w->listPort().rowCount(), 0);
        QVERIFY(!f.w->listPort().checkBoxesShown());
        // Going back to manual brings the tree switch back as off, not as the blank it had in
        // automatic mode.
        QTest::mouseClick(bar.label(panel::Mode), Qt::LeftButton);
        QCOMPARE(bar.label(panel::Mode)->text(), panel::Manual);
        QCOMPARE(bar.label(panel::TreeChecks)->text(), panel::TreeOff);
    }

    // Through the real widgets: another type lists the page's files of that
    // type at once; the check-box switches keep the rows, and a click on the
    // open node lists its files again.
    void typeAndSwitchesKeepTheList()
    {
        Fixture f(test::defaultIni());
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        test::browse(f.w->state(), f.w->treePort(), f.w->listPort(), f.w->commands());
        f.w->treePort().setExpanded(1, true);
        auto* type = f.child<QComboBox>("cmbType");
        // setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice by the
        // user, so the signal is sent by hand.
        const auto choose = [type](const QString& text) {
            const int i = type->findText(text);
            QVERIFY(i >= 0);
            type->setCurrentIndex(i);
            emit type->activated(i);
        };
        choose(QStringLiteral("gif"));
        QCOMPARE(rows(f.w->listPort()), QStringList { "C|" + kTop + "c.gif" });
        choose(QStringLiteral("jpg"));
        const QStringList jpg { "A|" + kTop + "a.jpg" };
        QCOMPARE(rows(f.w->listPort()), jpg);

        QtStatusBar& bar = f.w->statusPort();
        // The tree switch is clicked twice, on and off again, but the list switch once, so the
        // list's boxes stay on for the two checks after the loop.
        for (const int panel : { panel::TreeChecks, panel::TreeChecks, panel::ListChecks }) {
            QTest::mouseClick(bar.label(panel), Qt::LeftButton);
            QCOMPARE(rows(f.w->listPort()), jpg);
        }
        QVERIFY(f.w->listPort().checkBoxesShown());
        QCOMPARE(f.w->listPort().item(1)->checkState(0), Qt::Unchecked);
        QTest::mouseClick(bar.label(panel::ListChecks), Qt::LeftButton);
        QCOMPARE(rows(f.w->listPort()), jpg);

        auto* view = f.child<QTreeWidget>("treView");
        const auto click = [&](int node) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                view->visualItemRect(f.w->treePort().item(node)).center());
        };
        // Moving to node 3 replaces the rows, so the first click on node 1 must list its files
        // afresh; the second one hits the node that is already open.
        click(3);
        QCOMPARE(f.w->listPort().rowCount(), 2);
        click(1);
        QCOMPARE(rows(f.w->listPort()), jpg);
        click(1);
        QCOMPARE(rows(f.w->listPort()), jpg);
    }
};

QTEST_MAIN(TstUiTreeClicks)
#include "tst_ui_treeclicks.moc"
