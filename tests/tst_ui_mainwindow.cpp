/*
 * Drives the whole main window as a user would, with keys, clicks and closes, and checks what
 * comes out in the tree, the status panels, the stored settings and the disk. Apart from the
 * splash test, the tests build their own Fixture from a list of settings lines, so no window state
 * carries over from one to the next. Where a crawl or transfer is needed, a local TestServer
 * answers and counts the requests, which is how a doubled start shows up. Input that depends on
 * focus waits for an active window first, and results that arrive through the event loop are
 * polled with the QTRY macros.
 */
#include "app/storing.h"
#include "app/ui/mainwindow.h"
#include "app/ui/splash.h"
#include "app/ui/twips.h"
#include "base/settings.h"
#include "base/vocab.h"
#include "collector/progress.h"
#include "collector/storefolder.h"
#include "crawler/crawlcontrol.h"
#include "crawler/scanjob.h"
#include "crawler/walkpoint.h"
#include "files.h"
#include "mainwindowfixture.h"
#include "platform/ui/qtstatusbar.h"
#include "platform/ui/qttreeview.h"
#include "testserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using test::defaultIni;
using test::Fixture;

class TstUiMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends the standard paths to separate test locations, so a run does not touch the
    // user's own settings. It has to be on before the first window is built.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void menus_data();
    void menus();
    void toolbarButtons();
    void shortcutsFromTheUrlBox();
    void typeBox();
    void initialPanels();
    void enterStartsOneCrawl_data();
    void enterStartsOneCrawl();
    void enterWarnsOnce();
    void urlWithoutScheme_data();
    void urlWithoutScheme();
    void historyChoiceStartsACrawl();
    void placementWrittenOnClose();
    void closeDropsPartialFiles();
    void closeDuringScanWaitsForNothing();
    void closeDuringARealScan();
    void splashHandsOver();
};

// The item's object name doubles as the row's tag, so a failure names the menu item. An item
// without a shortcut gets an empty key sequence, which makes the test insist that it has none.
void TstUiMainWindow::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    const QString file = QStringLiteral(u"ファイル(&F)"), view = QStringLiteral(u"表示(&V)");
    const QString tool = QStringLiteral(u"ツール(&T)"), help = QStringLiteral(u"ヘルプ(&H)");
    const auto row
        = [](const QString& menu, const char* item, const char16_t* caption, QKeySequence keys = {}) {
              QTest::newRow(item) << menu << QString::fromLatin1(item) << QString::fromUtf16(caption) << keys;
          };
    row(file, "mnuFileOpen", u"開く(&O)", QKeySequence("Ctrl+O"));
    row(file, "mnuFileSave", u"上書き保存(&S)", QKeySequence("Ctrl+S"));
    row(file, "mnuFileAdd", u"名前を付けて保存(&A)", QKeySequence("Ctrl+Shift+S"));
    row(file, "mnuFileFolder", u"格納ﾌｫﾙﾀﾞ(&F)");
    row(file, "mnuFileBegin", u"格納開始(&K)");
    row(file, "mnuFileClose", u"閉じる(&C)", QKeySequence("Ctrl+Q"));
    row(view, "mnuViewNew", u"更新(&N)", QKeySequence("F5"));
    row(view, "mnuViewStop", u"停止(&S)", QKeySequence("Esc"));
    row(view, "mnuViewAdd", u"URL追加(&A)");
    row(view, "mnuViewDelete", u"URL削除(&D)");
    row(tool, "mnuToolOption", u"設定(&O)");
    row(tool, "mnuToolRenban", u"連番指定(&R)");
    row(help, "mnuHelpIndex", u"ﾄﾋﾟｯｸの検索(&I)", QKeySequence("F1"));
    row(help, "mnuHelpVersion", u"ﾊﾞｰｼﾞｮﾝ情報(&A)");
}

// Finds the top menu by its caption, because that is what the table holds, and the item inside it
// by object name.
void TstUiMainWindow::menus()
{
    QFETCH(QString, menu);
    QFETCH(QString, item);
    Fixture f(defaultIni());
    QMenu* found = nullptr;
    for (QAction* top : f.w->menuBar()->actions())
        if (top->text() == menu)
            found = top->menu();
    QVERIFY2(found, qPrintable(menu));
    QAction* a = found->findChild<QAction*>(item);
    // findChild also searches nested children, so membership in actions() is checked as well: the
    // item must sit directly in this menu.
    QVERIFY(a && found->actions().contains(a));
    QTEST(a->text(), "caption");
    QTEST(a->shortcut(), "shortcut");
}

// Each button runs its command by its key; the images are there.
void TstUiMainWindow::toolbarButtons()
{
    Fixture f(defaultIni());
    const char* keys[]
        = { "btnOpen", "btnSave", "btnInsert", "btnRenew", "btnStop", "btnFileBegin", "btnHelp" };
    for (const char* key : keys) {
        auto* b = f.child<QToolButton>(key);
        QVERIFY2(b, key);
        QVERIFY2(!b->icon().isNull(), key);
    }
    // Save and store start disabled, on the button as on the menu item.
    QVERIFY(!f.child<QToolButton>("btnSave")->isEnabled());
    QVERIFY(!f.child<QToolButton>("btnFileBegin")->isEnabled());
    QVERIFY(!f.w->findChild<QAction*>("mnuFileBegin")->isEnabled());

    // Stop is clicked with no crawl running; it still writes its message and enables the store
    // command.
    QTest::mouseClick(f.child<QToolButton>("btnStop"), Qt::LeftButton);
    QCOMPARE(f.panel(panel::Message), QStringLiteral(u"停止しました"));
    // Stop enables the store command: both halves of the pair follow.
    QVERIFY(f.child<QToolButton>("btnFileBegin")->isEnabled());
    QVERIFY(f.w->findChild<QAction*>("mnuFileBegin")->isEnabled());
}

// The keys work while the URL box has the focus, as a user types there.
void TstUiMainWindow::shortcutsFromTheUrlBox()
{
    test::TestServer server;
    QVERIFY(server.listen());
    test::TestServer::Reply stall;
    // The start page stays pending, so the crawl is still waiting when Esc arrives and cannot
    // finish by itself first.
    stall.stall = true;
    server.route("/", stall);
    Fixture f(defaultIni());
    // Shortcuts reach only an active window; without this wait the keys below could be lost.
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    auto* edit = f.child<QComboBox>("cmbURL")->lineEdit();
    edit->setFocus();
    edit->setText(server.url("/"));
    QTest::keyClick(edit, Qt::Key_F5);
    QCOMPARE(f.panel(panel::Message), QStringLiteral(u"指定サイトに接続しています"));
    // Esc is sent only after the request has reached the server, so it stops a crawl that is
    // really under way.
    QTRY_COMPARE(server.hits("/"), 1);
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(f.panel(panel::Message), QStringLiteral(u"停止しました"));
    QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!f.w->isVisible());
}

void TstUiMainWindow::typeBox()
{
    Fixture f(defaultIni());
    auto* box = f.child<QComboBox>("cmbType");
    QVERIFY(box);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // The order counts as well as the content: the Down key below relies on "gif" following "jpg".
    QCOMPARE(items,
        (QStringList {
            "jpg", "gif", "exe", "mp3", "mpg", "avi", "pdf", "lzh", "zip", "other", "png", "webp", "mp4" }));
    QCOMPARE(box->currentText(), QStringLiteral("jpg"));
    // The state must agree with the box from the start, before the user has chosen anything.
    QCOMPARE(f.w->state().fileType, QStringLiteral("jpg"));

    // A choice by keyboard goes through the type box's activation.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), QStringLiteral("gif"));
    QCOMPARE(f.w->state().fileType, QStringLiteral("gif"));
}

void TstUiMainWindow::initialPanels()
{
    Fixture f(defaultIni());
    QCOMPARE(f.panel(1), QString());
    QCOMPARE(f.panel(2), QStringLiteral(u"格納フォルダ： /tmp/store"));
    QCOMPARE(f.panel(3), QStringLiteral(u"手動"));
    QCOMPARE(f.panel(4), QStringLiteral(u"\u3000L"));
    QCOMPARE(f.panel(5), QStringLiteral(u"\u3000R"));
    // The label can show a shortened text while the port keeps the whole one; equality here means
    // that the folder fits at the starting size.
    QCOMPARE(f.w->statusPort().label(2)->text(), f.panel(2));
    QCOMPARE(f.w->windowTitle(), QStringLiteral(u"クイルバロウ"));
    // The history fills the drop-down list; the box's text stays empty.
    auto* url = f.child<QComboBox>("cmbURL");
    QVERIFY(url->currentText().isEmpty());
}

// One Enter, one crawl: however it reaches the window, and also when the
// typed text equals a history entry (QComboBox would report that as an
// activation of its own).
void TstUiMainWindow::enterStartsOneCrawl_data()
{
    QTest::addColumn<bool>("inHistory");
    QTest::addColumn<bool>("throughWindow");
    QTest::addColumn<bool>("onTypeBox");
    QTest::newRow("typed URL, key to the edit field") << false << false << false;
    QTest::newRow("typed URL, key through the window") << false << true << false;
    QTest::newRow("history URL, key to the edit field") << true << false << false;
    QTest::newRow("history URL, key through the window") << true << true << false;
    QTest::newRow("Enter on the type box") << true << false << true;
}

// The stalled page keeps the first crawl pending, so a second start has time to show itself as
// another hit or connection. Counting is done on the server's side, after a pause, because the
// tree would hold one node either way if a restart replaced the first crawl.
void TstUiMainWindow::enterStartsOneCrawl()
{
    QFETCH(bool, inHistory);
    QFETCH(bool, throughWindow);
    QFETCH(bool, onTypeBox);

    test::TestServer server;
    QVERIFY(server.listen());
    test::TestServer::Reply stall;
    stall.stall = true;
    server.route("/start.html", stall);
    const QString url = server.url(QStringLiteral("/start.html"));

    // The URL goes second in the history, behind another address, so the matching entry is not
    // simply the first of the list.
    Fixture f(defaultIni(inHistory ? QStringList { "http://example.invalid/", url } : QStringList {}));
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    auto* box = f.child<QComboBox>("cmbURL");
    box->setFocus();
    box->lineEdit()->setText(url);
    QWidget* target = box->lineEdit();
    // Only the focus moves to the type box; the URL typed above stays in its own box and is the
    // one that must be crawled.
    if (onTypeBox) {
        target = f.child<QComboBox>("cmbType");
        target->setFocus();
    }
    // A key sent to the window handle takes the route of real input, from the window to the
    // focused widget; a key sent to the widget skips that step. The two routes could start
    // different numbers of crawls.
    if (throughWindow)
        QTest::keyClick(f.w->windowHandle(), Qt::Key_Return);
    else
        QTest::keyClick(target, Qt::Key_Return);

    QTRY_COMPARE(f.w->treePort().nodeCount(), 1);
    // Tree nodes count from 1, so 1 is the start page. Its icon is that of a fetch in progress
    // because no reply has come.
    QCOMPARE(f.w->treePort().image(1), NodeIcon::OpenFetching);
    QCOMPARE(f.w->treePort().nodeText(1), url);
    QCOMPARE(f.panel(panel::Message), QStringLiteral(u"指定サイトに接続しています"));
    QVERIFY(crawler::walkPoint(f.w->house().crawler).startRead);
    QTRY_COMPARE(server.hits("/start.html"), 1);
    // A second start would cancel the read and ask again.
    QTest::qWait(150);
    QCOMPARE(server.hits("/start.html"), 1);
    QCOMPARE(server.connections(), 1);

    // Enter again while the start page is pending does nothing.
    QTest::keyClick(target, Qt::Key_Return);
    QTest::qWait(100);
    QCOMPARE(server.connections(), 1);

    f.w->runButton(QStringLiteral("btnStop"));
    QCOMPARE(f.panel(panel::Message), QStringLiteral(u"停止しました"));
    // Stopping marks the unanswered start page as failed, and the flag that a start is being read
    // must go too.
    QCOMPARE(f.w->treePort().image(1), NodeIcon::Failed);
    QVERIFY(!crawler::walkPoint(f.w->house().crawler).startRead);
}

// An Enter that the focused box leaves unused travels up to the window: it
// still starts once, seen here by the one warning of an automatic start
// without a storage folder.
// A URL typed without a scheme is taken as http://, and the box shows it so,
// whether Enter or Refresh starts the crawl.
void TstUiMainWindow::urlWithoutScheme_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::newRow("Enter") << false;
    QTest::newRow("Refresh") << true;
}

void TstUiMainWindow::urlWithoutScheme()
{
    QFETCH(bool, refresh);
    test::TestServer server;
    QVERIFY(server.listen());
    server.route("/gallery/index.html", test::TestServer::ok("<html><body>none</body></html>"));
    const QString url = server.url(QStringLiteral("/gallery/index.html"));
    Fixture f(defaultIni({}));
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    auto* box = f.child<QComboBox>("cmbURL");
    box->setFocus();
    box->lineEdit()->setText(url.mid(QStringLiteral("http://").size()));
    if (refresh)
        f.w->runCommand(Command::ViewNew);
    else
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(server.hits("/gallery/index.html"), 1);
    QCOMPARE(box->currentText(), url);
    QCOMPARE(f.w->treePort().nodeText(1), url);
}

// An automatic start with no storage folder opens a modal warning, so the number of warnings tells
// how many starts one Enter caused. The key goes to the type box, which has no use for Enter and
// lets it travel on.
void TstUiMainWindow::enterWarnsOnce()
{
    QStringList ini = defaultIni();
    // Empties the folder setting while keeping its line; with a folder set there would be no
    // warning to count.
    ini.replaceInStrings(QStringLiteral("savFile=/tmp/store"), QStringLiteral("savFile="));
    Fixture f(ini);
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    f.w->state().sw.automatic = true;
    f.child<QComboBox>("cmbURL")->lineEdit()->setText(QStringLiteral("http://127.0.0.1:9/"));
    auto* type = f.child<QComboBox>("cmbType");
    type->setFocus();

    QStringList boxes;
    QTimer closer;
    // The message box runs its own event loop inside keyClick, so nothing after that call runs
    // until the box closes. The timer still fires in that loop, notes the title and text, and
    // dismisses the box; it must therefore be started before the key is sent.
    connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + u'|' + box->text();
            box->reject();
        }
    });
    closer.start(10);
    QTest::keyClick(type, Qt::Key_Return);
    // At one tick every 10 ms, this leaves about five more chances to catch a second warning.
    QTest::qWait(50);
    QCOMPARE(boxes, QStringList { QStringLiteral(u"格納開始|取得ファイルの格納フォルダを指定して下さい。") });
}

// Choosing an entry from the drop-down list starts a crawl, the entry
// already shown too; wheel and arrow keys only change the text.
void TstUiMainWindow::historyChoiceStartsACrawl()
{
    test::TestServer server;
    QVERIFY(server.listen());
    test::TestServer::Reply stall;
    stall.stall = true;
    server.route("/a.html", stall);
    server.route("/b.html", stall);
    const QString a = server.url(QStringLiteral("/a.html"));
    const QString b = server.url(QStringLiteral("/b.html"));
    Fixture f(defaultIni({ a, b }));
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    auto* box = f.child<QComboBox>("cmbURL");
    QCOMPARE(box->count(), 2);

    // Picks an entry the way a user does, by opening the list, moving its current row and pressing
    // Return there. Setting the index on the box itself would not count as a user's choice. The
    // waits make sure the list is open before the key and closed before the next step.
    const auto choose = [box](int index) {
        box->showPopup();
        QAbstractItemView* view = box->view();
        QTRY_VERIFY(view->isVisible());
        view->setCurrentIndex(view->model()->index(index, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
    };
    choose(1);
    QCOMPARE(box->currentText(), b);
    QTRY_COMPARE(server.hits("/b.html"), 1);
    f.w->runButton(QStringLiteral("btnStop"));
    // Entry 1 is already the current one, so the index does not change; the crawl must follow from
    // the choice itself, and the hit count goes from 1 to 2.
    choose(1);
    QTRY_COMPARE(server.hits("/b.html"), 2);
    f.w->runButton(QStringLiteral("btnStop"));

    box->setFocus();
    // Up moves from entry 1 to entry 0, which changes the text to the first address without asking
    // the server for it.
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentText(), a);
    QTest::qWait(100);
    QCOMPARE(server.hits("/a.html"), 0);
}

void TstUiMainWindow::placementWrittenOnClose()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    // The settings hold twips, of which there are 1440 to the inch, while the window is placed in
    // pixels.
    QCOMPARE(f.w->pos(), QPoint(twips::toPxX(f.w.get(), 1000), twips::toPxY(f.w.get(), 1000)));
    f.w->close();
    // The stored value must be exactly the one read. At 96 dpi a pixel is 15 twips, so 1000 falls
    // between 66 pixels (990) and 67 (1005), and a value worked back from whole pixels would
    // drift.
    QCOMPARE(f.stored("MainLeft").toDouble(), 1000.0);
    QCOMPARE(f.stored("MainTop").toDouble(), 1000.0);
    QCOMPARE(f.stored("MainWidth").toDouble(), 10500.0);
    QCOMPARE(f.stored("MainHeight").toDouble(), 6945.0);
    QCOMPARE(f.stored("ViewMode").toString(), QStringLiteral("3"));

    // The next start opens where the last one was left.
    QSettings(f.storePath(), QSettings::IniFormat).setValue("Settings/MainLeft", "3000");
    // The second window gets the first one's folder and settings file, so it reads what the close
    // wrote together with the changed left edge.
    MainWindowSetup setup;
    setup.appFolder = f.dir.path();
    setup.userStorePath = f.storePath();
    MainWindow next(setup);
    next.start();
    QCOMPARE(next.pos().x(), twips::toPxX(&next, 3000));
    // Only the left edge was changed by hand, so the top still comes from what the first window
    // stored.
    QCOMPARE(next.pos().y(), twips::toPxY(&next, 1000));
}

// A transfer still running when the window closes leaves no partial file.
void TstUiMainWindow::closeDropsPartialFiles()
{
    Fixture f(defaultIni());
    test::TestServer server;
    QVERIFY(server.listen());
    // The header promises 100 bytes and 11 arrive. With the connection left open, the transfer can
    // neither complete nor fail for lack of a peer, so it is still running at the close.
    test::TestServer::Reply half
        = test::TestServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf a file");
    half.closeAfter = false;
    server.route("/a.jpg", half);
    const QString store = f.dir.filePath(QStringLiteral("store"));
    QVERIFY(QDir().mkpath(store));
    House& h = f.w->house();
    h.s.str.storeFolder = collector::withTrailingSeparator(store);
    f.addRow(QStringLiteral("a.jpg"), server.url(QStringLiteral("/a.jpg")));
    // Hidden files and subfolders are included, so a partial file is found whatever its name or
    // place under the store.
    const auto files = [&store] {
        QStringList out;
        QDirIterator it(store, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    };
    beginStoring(h);
    // Waits until the partial file exists; otherwise the empty list after the close would prove
    // nothing.
    QTRY_COMPARE(files().size(), 1); // the attempt's file, beside its target
    QVERIFY(collector::anyTransferBusy(h.collector));
    f.w->close();
    // Checked straight after close() with no wait, so the clean-up has to be done within the
    // close.
    QCOMPARE(files(), QStringList());
    QVERIFY(!collector::anyTransferBusy(h.collector));
}

// Closing while a page is scanned on a worker: the window closes at once,
// stores its place, and nothing the scan finds comes in afterwards.
void TstUiMainWindow::closeDuringScanWaitsForNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("large.htm"));
    // A page of this size is scanned on a worker thread, which is what leaves a scan open for the
    // close to interrupt.
    QVERIFY(test::writeFile(file, QByteArray(crawler::kWorkerPageBytes, 'x')));
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    bool applied = false;
    crawler::scanPageFile(f.w->house().crawler, file, { QStringLiteral("http://h/"), 0 },
        [&applied](crawler::Ctx&, const Findings&, const crawler::ScannedPage&) { applied = true; });
    QVERIFY(crawler::pageScanning(f.w->house().crawler));
    f.w->closeCommand();
    QTRY_VERIFY(!f.w->isVisible());
    QVERIFY(!crawler::pageScanning(f.w->house().crawler));
    QCOMPARE(f.stored("MainLeft").toDouble(), 1000.0);
    // The order matters: the worker must end first, then any result it posted is delivered, and
    // only then does an unset flag prove that the result was dropped.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!applied);
}

// The same through the real pipeline: a long page is being scanned when the
// window is closed; the close completes and the scan's findings stay out.
void TstUiMainWindow::closeDuringARealScan()
{
    QByteArray page = "<html><head><title>long</title></head><body>\n";
    // Twenty thousand links make the scan last long enough for the 1 ms timer below to catch it
    // running.
    for (int i = 0; i < 20000; ++i)
        page += "<a href=\"p" + QByteArray::number(i) + ".html\">page " + QByteArray::number(i) + "</a>\n";
    page += "</body></html>\n";
    test::TestServer server;
    QVERIFY(server.listen());
    server.route("/long.html", test::TestServer::ok(page));

    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    bool closedInScan = false;
    QTimer closer;
    closer.setInterval(1);
    connect(&closer, &QTimer::timeout, [&] {
        // The flag makes the timer close the window once only, and records that the close really
        // fell within a scan.
        if (crawler::pageScanning(f.w->house().crawler) && !closedInScan) {
            closedInScan = true;
            f.w->close();
        }
    });
    closer.start();
    crawler::startCrawl(f.w->house().crawler, server.url("/long.html"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.w->isVisible(), 20000);
    QVERIFY(closedInScan);
    QVERIFY(!crawler::pageScanning(f.w->house().crawler));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    // The start page and its 20000 links would make 20001 nodes, so a smaller count shows that the
    // findings did not all come in.
    QVERIFY(f.w->treePort().nodeCount() < 20001);
    QCOMPARE(f.stored("MainLeft").toDouble(), 1000.0);
}

// The callback must run once, when the splash gives way to the next window, and a later finish()
// must not run it again.
void TstUiMainWindow::splashHandsOver()
{
    Shared s;
    // Starts with every one of the low 16 bits set, so that the zero below shows the constructor
    // clearing them.
    s.stateFlags = 0xFFFF;
    int shown = 0;
    Splash splash(
        s, [&shown] { ++shown; }, 0);
    QCOMPARE(s.stateFlags, 0);
    QVERIFY(s.str.tempFolder.endsWith(u'/'));
    QCOMPARE(splash.size(), QSize(twips::toPxX(&splash, 4725), twips::toPxY(&splash, 3210)));
    QCOMPARE(splash.findChild<QLabel*>("lblVersion")->text(), QStringLiteral("2.00"));
    QCOMPARE(splash.findChild<QLabel*>("lblProduct")->text(), QStringLiteral("Quillbarrow"));
    splash.show();
    QTRY_COMPARE(shown, 1);
    QVERIFY(!splash.isVisible());
    splash.finish();
    QCOMPARE(shown, 1);
}

// Defines main(), which creates the application and runs the test slots. The class is declared in
// a source file, so its moc output has to be included after it.
QTEST_MAIN(TstUiMainWindow)
#include "tst_ui_mainwindow.moc"
