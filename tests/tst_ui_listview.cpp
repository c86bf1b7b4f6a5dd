#include "app/storing.h"
#include "app/wiring.h"
#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/localname.h"
#include "collector/storefolder.h"
#include "mainwindowfixture.h"
#include "platform/ui/qtfilelist.h"
#include "platform/ui/qtshell.h"
#include "platform/ui/qttreeview.h"
#include "storingrun.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

using namespace qb;
using test::defaultIni;
using test::Fixture;

// The list and the status panels stay readable, and the pop-up menu opens
// from the keyboard with the open commands for what is on disk.
class TstUiListView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void clickKeepsTheNameInView();
    void columnsFitUntilTheUserSizesThem();
    void sortedColumnShowsItsArrow();
    void menuKeyOpensThePopupAtTheRow();
    void enterOnARowIsTheRows();
    void panelOneShowsItsWholeText();
    void panelTwoKeepsTheFileName_data();
    void panelTwoKeepsTheFileName();
    void sortingLeavesTheQueue();
    void tipDrawsInOneFont();
    void barTipDrawsInOneFont();
};

namespace {

QString longUrl(int i)
{
    return QStringLiteral("http://h.test/") + QString(300, u'd') + QStringLiteral("/f%1.jpg").arg(i);
}

// The font families the document's text is drawn in, laid out on one wide line.
QSet<QString> fontFamiliesOf(QTextDocument& doc)
{
    doc.setTextWidth(2000);
    doc.documentLayout()->documentSize();
    QSet<QString> families;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (int i = 0; i < b.layout()->lineCount(); ++i)
            for (const QGlyphRun& run : b.layout()->lineAt(i).glyphRuns())
                families << run.rawFont().familyName();
    return families;
}
} // namespace

void TstUiListView::clickKeepsTheNameInView()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QtFileList& list = f.w->listPort();
    for (int i = 1; i <= 3; ++i)
        f.addRow(QStringLiteral("row %1").arg(i), longUrl(i));
    auto* view = f.child<QTreeWidget>("lstView");
    QScrollBar* h = view->horizontalScrollBar();
    QTRY_VERIFY(h->maximum() > 0); // the URL is wider than the list
    const int urlLeft = view->header()->sectionViewportPosition(1);
    QVERIFY(urlLeft < view->viewport()->width());
    const QPoint onUrl(view->viewport()->width() - 5, view->visualItemRect(list.item(2)).center().y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onUrl);
    QCOMPARE(list.currentRow(), list.rowIdAt(2));
    QCOMPARE(h->value(), 0);
    // The user scrolls; going down a row brings "名前" back, and a new fill starts at the left.
    h->setValue(h->maximum());
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(list.currentRow(), list.rowIdAt(3));
    QCOMPARE(h->value(), 0);
    h->setValue(h->maximum());
    list.clear();
    QCOMPARE(h->value(), 0);
}

void TstUiListView::columnsFitUntilTheUserSizesThem()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QtFileList& list = f.w->listPort();
    auto* view = f.child<QTreeWidget>("lstView");
    QHeaderView* header = view->header();
    const QString name = QStringLiteral(u"とても長い名前のファイル");
    f.addRow(name, QStringLiteral("http://h.test/a.jpg"));
    QTRY_VERIFY(header->sectionSize(0) >= view->fontMetrics().horizontalAdvance(name));
    // "URL" reaches the right edge of the list, before and after a resize.
    QCOMPARE(header->sectionSize(0) + header->sectionSize(1), view->viewport()->width());
    f.w->resize(f.w->width() + 200, f.w->height());
    QTRY_COMPARE(header->sectionSize(0) + header->sectionSize(1), view->viewport()->width());

    // A drag on the divider: the user's widths stay.
    const int divider = header->sectionViewportPosition(1) - 1;
    const QPoint from(divider, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(-30, 0)),
        header->viewport()->mapToGlobal(QPointF(from + QPoint(-30, 0))), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, from + QPoint(-30, 0));
    QTRY_VERIFY(list.columnsSizedByUser());
    const int dragged = header->sectionSize(0);
    f.addRow(name + name + name, QStringLiteral("http://h.test/b.jpg"));
    f.w->resize(f.w->width() - 100, f.w->height());
    QApplication::processEvents();
    QCOMPARE(header->sectionSize(0), dragged);
}

void TstUiListView::sortedColumnShowsItsArrow()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QtFileList& list = f.w->listPort();
    f.addRow(QStringLiteral("b"), QStringLiteral("http://h.test/1.jpg"));
    f.addRow(QStringLiteral("a"), QStringLiteral("http://h.test/2.jpg"));
    QHeaderView* header = f.child<QTreeWidget>("lstView")->header();
    QVERIFY(!header->isSortIndicatorShown());
    const auto clickHeader = [header](int section) {
        const QPoint at(header->sectionViewportPosition(section) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    clickHeader(1);
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeader(0);
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // A click the list ignores (its check boxes shown) leaves the arrow as it was.
    f.w->state().sw.listChecks = true;
    clickHeader(1);
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    list.setSorted(false);
    QVERIFY(!header->isSortIndicatorShown());
}

void TstUiListView::menuKeyOpensThePopupAtTheRow()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QTemporaryDir store;
    f.w->state().str.storeFolder = store.path() + u'/';
    QtFileList& list = f.w->listPort();
    f.addRow(QStringLiteral("a"), QStringLiteral("http://h.test/a.jpg"));
    f.addRow(QStringLiteral("b"), QStringLiteral("http://h.test/b.jpg"));
    const QString stored = collector::makeLocalPath(f.w->state(), QStringLiteral("http://h.test/b.jpg"));
    QFile file(stored);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    auto* view = f.child<QTreeWidget>("lstView");
    QMenu* menu = f.w->popupMenu();
    auto* openFile = menu->findChild<QAction*>("mnuMenuFileOpen");
    auto* openFolder = menu->findChild<QAction*>("mnuMenuFolderOpen");
    QCOMPARE(openFile->text(), QStringLiteral(u"ファイルを開く(&O)"));
    QCOMPARE(openFolder->text(), QStringLiteral(u"フォルダを開く(&F)"));
    struct Case {
        int row;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool onDisk;
    };
    for (const Case& c : { Case { 1, Qt::Key_F10, Qt::ShiftModifier, false },
             Case { 2, Qt::Key_F10, Qt::ShiftModifier, true }, Case { 2, Qt::Key_Menu, {}, true } }) {
        view->setFocus();
        view->setCurrentItem(list.item(c.row));
        QTest::keyClick(view, c.key, c.mods);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(openFile->isEnabled(), c.onDisk);
        QCOMPARE(openFolder->isEnabled(), c.onDisk);
        // At the row, not wherever the pointer is.
        const QRect row = view->visualItemRect(list.item(c.row));
        QVERIFY(menu->geometry().top() >= view->viewport()->mapToGlobal(row.topLeft()).y());
        menu->hide();
    }
    // The tree's key opens the same menu, for the page's folder.
    auto* tree = f.child<QTreeWidget>("treView");
    f.w->treePort().addNode(0, QStringLiteral("root"), NodeIcon::OpenScanned);
    tree->setFocus();
    tree->setCurrentItem(f.w->treePort().item(1));
    QTest::keyClick(tree, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!openFile->isEnabled());
    menu->hide();
}

// Enter on a row opens its file (here not stored: a beep) and starts no
// crawl; the same key in the URL box still does.
void TstUiListView::enterOnARowIsTheRows()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    auto* box = f.child<QComboBox>("cmbURL");
    box->lineEdit()->setText(QStringLiteral("http://127.0.0.1:1/start.html"));
    QtFileList& list = f.w->listPort();
    f.addRow(QStringLiteral("a"), QStringLiteral("http://h.test/a.jpg"));
    auto* view = f.child<QTreeWidget>("lstView");
    view->setFocus();
    view->setCurrentItem(list.item(1));
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(f.w->treePort().nodeCount(), 0);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(f.w->treePort().nodeCount(), 1);
}

// Panel 1 takes the room its text needs from panel 2; a text that still
// does not fit ends in "…" and shows whole in the tooltip.
void TstUiListView::panelOneShowsItsWholeText()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    f.w->resize(900, f.w->height());
    QLabel* one = f.w->statusPort().label(1);
    QLabel* two = f.w->statusPort().label(2);
    const QString text = QStringLiteral(u"リンク先を調べました。検出リンク数：　30000 と少し長めの説明");
    f.w->statusPort().setText(1, text);
    QTRY_VERIFY(one->width() >= one->fontMetrics().horizontalAdvance(text));
    QCOMPARE(one->text(), text);
    QVERIFY(one->toolTip().isEmpty());
    QVERIFY(two->width() > 0);

    const QString longer = text.repeated(6);
    f.w->statusPort().setText(1, longer);
    QTRY_COMPARE(one->toolTip(), longer);
    QVERIFY(one->text().endsWith(QChar(0x2026)));
    QCOMPARE(f.w->statusPort().text(1), longer); // the state keeps the whole text
    f.w->statusPort().setText(1, QStringLiteral("ok"));
    QTRY_VERIFY(one->toolTip().isEmpty());
    QCOMPARE(one->text(), QStringLiteral("ok"));
}

// A URL or folder too long for panel 2 loses the start of the URL or the
// folder, never its label before it nor the file name at its end.
void TstUiListView::panelTwoKeepsTheFileName_data()
{
    QTest::addColumn<QString>("label");
    QTest::newRow("URL") << panel::UrlPrefix;
    QTest::newRow("storage folder") << panel::FolderPrefix;
}

void TstUiListView::panelTwoKeepsTheFileName()
{
    QFETCH(QString, label);
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    f.w->resize(600, f.w->height());
    QLabel* two = f.w->statusPort().label(2);
    const QString url = label + QStringLiteral("http://h.test/") + QString(400, u'd')
        + QStringLiteral("/gallery/file0123.jpg");
    f.w->statusPort().setText(panel::Folder, url);
    QTRY_COMPARE(two->toolTip(), url);
    QVERIFY2(two->text().startsWith(label + QChar(0x2026)), qPrintable(two->text()));
    QVERIFY2(two->text().endsWith(QStringLiteral("/file0123.jpg")), qPrintable(two->text()));
    QVERIFY(two->fontMetrics().horizontalAdvance(two->text()) <= two->contentsRect().width());
}

// The queue is data: sorting the list while a batch runs changes neither
// which files go out, in what order, nor which rows show them stored.
void TstUiListView::sortingLeavesTheQueue()
{
    QTreeWidget widget;
    QtFileList list(&widget);
    test::RealPorts real;
    real.list = &list;
    test::World w(real);
    QTemporaryDir dir;
    w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
    w.s.opt.multi = 2;
    const QStringList urls = test::fileUrls(3);
    const QStringList names { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b") };
    for (int i = 0; i < 3; ++i)
        addRow(w.s.rows, list, names[i], urls[i]);

    beginStoring(w.house);
    list.onHeaderClick(1); // by name: a, b, c
    QCOMPARE(list.rowUrl(1), urls[1]);
    const auto serve = [&w](int k) {
        w.wire(k).onConnected();
        w.wire(k).deliver("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx");
    };
    serve(0);
    list.onHeaderClick(2); // by URL, the other way round
    serve(1);
    serve(0);

    const auto target = [](const QByteArray& request) { return request.split(' ').value(1); };
    QCOMPARE(target(w.wire(0).sent), QByteArray("/f1.jpg"));
    QCOMPARE(target(w.wire(1).sent), QByteArray("/f2.jpg"));
    QVERIFY(w.wire(0).sent.contains("GET /f3.jpg"));
    for (int r = 1; r <= 3; ++r)
        QCOMPARE(list.rowIcon(r), RowIcon::Stored);
    for (const QString& u : urls)
        QVERIFY(QFileInfo(collector::localPathOf(w.s, u)).isFile());
    QCOMPARE(w.status.text(panel::Message), test::batchDoneText(3, 3));
}

// A travelling row's tip draws its two byte counts, one after kanji and one
// after kana, in one font with the Japanese around them.
void TstUiListView::tipDrawsInOneFont()
{
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("no font with Japanese on this machine");
    QTreeWidget widget;
    QtFileList list(&widget);
    list.tipOf = [](RowId) {
        return RowTip { QStringLiteral(u"http://h.test/a.jpg\n受信中： 500 バイト / 2,000 バイト"), {} };
    };
    list.addRow(
        RowId(1), QStringLiteral("a.jpg"), RowIcon::Travelling, QStringLiteral("http://h.test/a.jpg"));
    list.flush();
    widget.resize(400, 200);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QPoint at = widget.visualItemRect(list.item(1)).center();
    QHelpEvent help(QEvent::ToolTip, at, widget.viewport()->mapToGlobal(at));
    QApplication::sendEvent(widget.viewport(), &help);
    QTRY_VERIFY(!QToolTip::text().isEmpty());

    QTextDocument doc;
    doc.setDefaultFont(QToolTip::font());
    doc.setHtml(QToolTip::text());
    QCOMPARE(fontFamiliesOf(doc).size(), 1);
    QToolTip::hideText();
}

// The bar's note (bytes, time left after kanji, speed) draws in one font,
// and says what it was given.
void TstUiListView::barTipDrawsInOneFont()
{
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("no font with Japanese on this machine");
    QProgressBar bar;
    QtShell shell(&bar, &bar);
    const QString note = QStringLiteral(u"740 KB　残り 約11秒　203 KB/秒");
    shell.showProgressNote(note);
    QTextDocument doc;
    doc.setDefaultFont(QToolTip::font());
    // Read as the tooltip reads it.
    if (Qt::mightBeRichText(bar.toolTip()))
        doc.setHtml(bar.toolTip());
    else
        doc.setPlainText(bar.toolTip());
    QCOMPARE(doc.toPlainText(), note);
    QCOMPARE(fontFamiliesOf(doc).size(), 1);
    shell.showProgressNote({});
    QVERIFY(bar.toolTip().isEmpty());
}

QTEST_MAIN(TstUiListView)
#include "tst_ui_listview.moc"
