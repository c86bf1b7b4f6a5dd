#include "app/ui/twips.h"
#include "base/vocab.h"
#include "mainwindowfixture.h"
#include "platform/ui/icons.h"
#include "platform/ui/qtfilelist.h"
#include "platform/ui/qtstatusbar.h"
#include "platform/ui/qttreeview.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTextLayout>
#include <QTreeWidget>
#include <QtTest>

using namespace qb;
using test::defaultIni;
using test::Fixture;

// The views inside the main window: the splitter between them, the pop-up
// menu, and the widget side of the tree and list ports.
class TstUiViews : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void splitterDrag();
    void viewsEndAboveTheStatusBar_data();
    void viewsEndAboveTheStatusBar();
    void popupCopiesTheSelectedUrl();
    void listPortSortsInDisplayOrder();
    void listRowShowsItsNewIcon();
    void treePortChecksAreNotClicks();
    void statusTextDrawsInOneFont_data();
    void statusTextDrawsInOneFont();
};

void TstUiViews::splitterDrag()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    auto* strip = f.child<QWidget>("imgSplitter");
    auto* bar = f.child<QWidget>("picSplitter");
    const int width = f.w->windowWidthTwips();
    const auto send = [strip](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(x, 5), strip->mapToGlobal(QPointF(x, 5)),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(strip, &e);
    };

    send(QEvent::MouseButtonPress, 1, Qt::LeftButton);
    QVERIFY(bar->isVisible());
    send(QEvent::MouseMove, -2000, Qt::LeftButton);
    QCOMPARE(bar->geometry().left(), twips::toPxX(f.w.get(), 500));
    send(QEvent::MouseButtonRelease, -2000, Qt::NoButton);
    QVERIFY(!bar->isVisible());
    QCOMPARE(f.w->treeRect().width, 1500);
    QCOMPARE(f.w->listRect().width + f.w->treeRect().width, width - 140);
    QCOMPARE(f.child<QWidget>("treView")->width(), twips::toPxX(f.w.get(), 1500));

    // Below 3000 twips the window keeps 3000, and the list still fills the rest.
    const int height = f.w->height();
    f.w->resize(20, height);
    QTRY_COMPARE(f.w->width(), twips::toPxX(f.w.get(), 3000));
    QCOMPARE(f.w->treeRect().width, 1500);
    QCOMPARE(f.w->listRect().width + f.w->treeRect().width, f.w->windowWidthTwips() - 140);
    f.w->resize(twips::toPxX(f.w.get(), width), height);
    QTRY_COMPARE(f.w->windowWidthTwips(), width);

    send(QEvent::MouseButtonPress, 1, Qt::LeftButton);
    send(QEvent::MouseMove, 5000, Qt::LeftButton);
    QCOMPARE(bar->geometry().left(), twips::toPxX(f.w.get(), width - 500));
    send(QEvent::MouseButtonRelease, 5000, Qt::NoButton);
    QCOMPARE(f.w->treeRect().width, width - 500);
    QCOMPARE(f.w->listRect().width + f.w->treeRect().width, width - 140);

    // A window too narrow for the tree: the list keeps what it had.
    const layout::Rect list = f.w->listRect();
    f.w->resize(20, height);
    QTRY_COMPARE(f.w->width(), twips::toPxX(f.w.get(), 3000));
    QCOMPARE(f.w->listRect().width, list.width);
    QCOMPARE(f.w->listRect().height, list.height);
}

// Whatever size the window is given, the tree and the list end at or above
// the status bar's top edge, never drawn under it.
void TstUiViews::viewsEndAboveTheStatusBar_data()
{
    QTest::addColumn<int>("dw");
    QTest::addColumn<int>("dh");
    QTest::newRow("taller") << 0 << 240;
    QTest::newRow("shorter") << 0 << -120;
    QTest::newRow("wider and taller") << 300 << 400;
    QTest::newRow("narrower and shorter") << -200 << -200;
}
void TstUiViews::viewsEndAboveTheStatusBar()
{
    QFETCH(int, dw);
    QFETCH(int, dh);
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    const QSize size(f.w->width() + dw, f.w->height() + dh);
    f.w->resize(size);
    QTRY_COMPARE(f.w->height(), size.height());
    QWidget* status = f.w->statusBar();
    QVERIFY(status->isVisible());
    const int statusTop = status->mapTo(f.w.get(), QPoint(0, 0)).y();
    for (const char* name : { "treView", "lstView" }) {
        auto* view = f.child<QWidget>(name);
        const int bottom = view->mapTo(f.w.get(), QPoint(0, view->height())).y();
        QVERIFY2(bottom <= statusTop,
            qPrintable(QStringLiteral("%1 ends at %2, the status bar begins at %3")
                           .arg(QLatin1String(name))
                           .arg(bottom)
                           .arg(statusTop)));
        QVERIFY(view->height() > 0);
    }
}

// The right button opens the pop-up menu without changing the selection; its
// one command copies the URL of the row clicked last.
void TstUiViews::popupCopiesTheSelectedUrl()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QtFileList& list = f.w->listPort();
    f.addRow(QStringLiteral("a"), QStringLiteral("http://h/a.jpg"));
    f.addRow(QStringLiteral("b"), QStringLiteral("http://h/b.jpg"));
    auto* view = f.child<QTreeWidget>("lstView");
    const QPoint rowA = view->visualItemRect(list.item(1)).center();
    const QPoint rowB = view->visualItemRect(list.item(2)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowA);
    QCOMPARE(f.w->state().str.selectedUrl, QStringLiteral("http://h/a.jpg"));
    QCOMPARE(f.panel(panel::Folder), QStringLiteral(u"URL： http://h/a.jpg"));

    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, rowB);
    QTRY_VERIFY(f.w->popupMenu()->isVisible());
    QCOMPARE(f.w->state().str.selectedUrl, QStringLiteral("http://h/a.jpg"));
    QAction* copy = f.w->popupMenu()->findChild<QAction*>("mnuMenuURLCopy");
    QCOMPARE(copy->text(), QStringLiteral(u"URLｺﾋﾟｰ(&C)"));
    copy->trigger();
    f.w->popupMenu()->hide();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://h/a.jpg"));
}

// Rows count in display order; a sorted list keeps new rows in order, equal
// texts in arrival order; switching sorting off leaves the rows in place.
void TstUiViews::listPortSortsInDisplayOrder()
{
    Fixture f(defaultIni());
    QtFileList& list = f.w->listPort();
    const auto texts = [&list] {
        QStringList t;
        for (int r = 1; r <= list.rowCount(); ++r)
            t << list.rowText(r) + u'|' + list.rowUrl(r);
        return t;
    };
    list.addRow(RowId(1), "b", RowIcon::Waiting, "u1");
    list.addRow(RowId(2), "C", RowIcon::Waiting, "u2");
    list.addRow(RowId(3), "a", RowIcon::Waiting, "u3");
    list.sortBy(0, true);
    QCOMPARE(texts(), (QStringList { "a|u3", "b|u1", "C|u2" }));
    list.addRow(RowId(4), "B", RowIcon::Stored, "u4");
    QCOMPARE(texts(), (QStringList { "a|u3", "b|u1", "B|u4", "C|u2" }));
    QCOMPARE(list.rowIcon(3), RowIcon::Stored);
    QCOMPARE(list.rowIdAt(3), RowId(4));
    // Rows are named by id wherever they stand.
    list.setRowIcon(RowId(2), RowIcon::Travelling);
    QCOMPARE(list.rowIcon(4), RowIcon::Travelling);
    list.sortBy(1, false);
    QCOMPARE(texts(), (QStringList { "B|u4", "a|u3", "C|u2", "b|u1" }));
    list.setSorted(false);
    list.addRow(RowId(5), "0", RowIcon::Waiting, "u0");
    QCOMPARE(list.rowUrl(5), QStringLiteral("u0"));
    list.setRowIcon(RowId(9), RowIcon::Failed); // no such row: nothing happens
    QCOMPARE(list.rowUrl(0), QString());

    // A header click is only reported, 1-based; the port does not sort by itself.
    QList<int> headers;
    list.onHeaderClick = [&headers](int c) { headers << c; };
    auto* view = f.child<QTreeWidget>("lstView");
    emit view->header()->sectionClicked(1);
    QCOMPARE(headers, QList<int> { 2 });
    QCOMPARE(list.rowUrl(5), QStringLiteral("u0"));
}

// A row's new state is drawn, not only kept as its key: the widget shows
// the image of the key the row was last given.
void TstUiViews::listRowShowsItsNewIcon()
{
    Fixture f(defaultIni());
    QtFileList& list = f.w->listPort();
    list.addRow(RowId(1), "a", RowIcon::Waiting, "http://h/a.jpg");
    list.addRow(RowId(2), "b", RowIcon::Waiting, "http://h/b.jpg");
    const auto drawn = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const QImage waiting = drawn(icons::image(icons::keyOf(RowIcon::Waiting)));
    for (const RowIcon icon : { RowIcon::Travelling, RowIcon::Stored, RowIcon::Failed, RowIcon::Waiting }) {
        list.setRowIcon(RowId(2), icon);
        QCOMPARE(list.rowIcon(2), icon);
        const QImage image = drawn(icons::image(icons::keyOf(icon)));
        QVERIFY(!image.isNull());
        QCOMPARE(drawn(list.item(2)->icon(0)), image);
        QCOMPARE(drawn(list.item(1)->icon(0)), waiting);
    }
}

// Tree nodes number in the order they were added; a check box toggle is a
// check event and not a node click.
void TstUiViews::treePortChecksAreNotClicks()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QtTreeView& tree = f.w->treePort();
    tree.clear();
    QCOMPARE(tree.addNode(0, "root", NodeIcon::OpenFetching), 1);
    QCOMPARE(tree.addNode(1, "a", NodeIcon::Found), 2);
    QCOMPARE(tree.addNode(1, "b", NodeIcon::Found), 3);
    QCOMPARE(tree.addNode(2, "a1", NodeIcon::Found), 4);
    QCOMPARE(tree.addNode(77, "stray", NodeIcon::Found), 5);
    QCOMPARE(tree.parentOf(4), 2);
    QCOMPARE(tree.parentOf(5), 0);
    tree.setImage(3, NodeIcon::Failed);
    tree.setImage(0, NodeIcon::Scanned);
    QCOMPARE(tree.image(3), NodeIcon::Failed);
    tree.setExpanded(1, true);

    QList<int> clicks, checks;
    tree.onNodeClick = [&clicks](int n) { clicks << n; };
    tree.onNodeCheck = [&checks](int n) { checks << n; };
    tree.setCheckBoxes(true);
    QVERIFY(checks.isEmpty());
    auto* view = f.child<QTreeWidget>("treView");
    QTreeWidgetItem* b = tree.item(3);
    const QRect r = view->visualItemRect(b);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center() + QPoint(r.width() / 4, 0));
    QCOMPARE(clicks, QList<int> { 3 });
    b->setCheckState(0, Qt::Checked); // as the check box does
    QCOMPARE(checks, QList<int> { 3 });
    QVERIFY(tree.isChecked(3));
    tree.setCheckBoxes(false);
    QVERIFY(!tree.isChecked(3));
    QCOMPARE(checks, QList<int> { 3 });
}

void TstUiViews::statusTextDrawsInOneFont_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes after kana")
        << 1 << QStringLiteral(u"10/10番目のファイルを取得しています　847 KB　残り 約11秒　197 KB/秒");
    QTest::newRow("folder after its label") << 2 << QStringLiteral(u"格納フォルダ： /tmp/写真/2024");
}
// A number after kana draws in the font of the text around it, not in the
// one the toolkit picks for Japanese apart from Latin.
void TstUiViews::statusTextDrawsInOneFont()
{
    QFETCH(int, panel);
    QFETCH(QString, text);
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("no font with Japanese on this machine");
    QStatusBar bar;
    QtStatusBar port(&bar);
    port.setWidths({ 900, 900, 33, 27, 28 }, 220);
    bar.resize(2000, 30);
    port.setText(panel, text);
    QLabel* label = port.label(panel);
    QCOMPARE(label->text(), text);

    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families << run.rawFont().familyName();
    QCOMPARE(families.size(), 1);
}

QTEST_MAIN(TstUiViews)
#include "tst_ui_views.moc"
