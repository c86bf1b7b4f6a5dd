#include "app/settings.h"
#include "app/ui/mainwindow.h"
#include "app/ui/splash.h"
#include "app/ui/twips.h"
#include "app/vocab.h"
#include "crawler/crawlcontrol.h"
#include "platform/ui/qtfilelist.h"
#include "platform/ui/qtstatusbar.h"
#include "platform/ui/qttreeview.h"
#include "testserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace qb;

namespace {

// A main window over files of its own: the settings file beside a stand-in
// program folder, the per-user store in an INI file.
struct Fixture {
    explicit Fixture(const QStringList& iniLines = {})
    {
        QFile ini(dir.filePath(settings::kFileName));
        if (!iniLines.isEmpty() && ini.open(QIODevice::WriteOnly))
            ini.write((iniLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        ini.close();
        MainWindowSetup setup;
        setup.appFolder = dir.path();
        setup.userConfigFolder = dir.filePath(QStringLiteral("config"));
        setup.userStorePath = storePath();
        w = std::make_unique<MainWindow>(setup);
        w->start();
    }
    QString storePath() const { return dir.filePath(QStringLiteral("store.ini")); }
    QVariant stored(const QString& name) const
    {
        QSettings s(storePath(), QSettings::IniFormat);
        return s.value(QStringLiteral("Settings/") + name);
    }
    template <class T> T* child(const char* name) const
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    QString panel(int n) const { return w->statusPort().text(n); }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> w;
};

QStringList defaultIni(const QStringList& history = {})
{
    return QStringList { "optLevel=1", "optRetry=3", "optMulti=4", "optIgnore=False", "savFile=/tmp/store",
        "savTree=" }
    + history;
}

} // namespace

class TstUiMainWindow : public QObject {
    Q_OBJECT
private slots:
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
    void historyChoiceStartsACrawl();
    void splitterDrag();
    void popupCopiesTheSelectedUrl();
    void listPortSortsInDisplayOrder();
    void treePortChecksAreNotClicks();
    void placementWrittenOnClose();
    void closeDuringScanWaits();
    void closeDuringARealScan();
    void splashHandsOver();
};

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
    stall.stall = true;
    server.route("/", stall);
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    auto* edit = f.child<QComboBox>("cmbURL")->lineEdit();
    edit->setFocus();
    edit->setText(server.url("/"));
    QTest::keyClick(edit, Qt::Key_F5);
    QCOMPARE(f.panel(panel::Message), QStringLiteral(u"指定サイトに接続しています"));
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
    QCOMPARE(items, (QStringList { "jpg", "gif", "exe", "mp3", "mpg", "avi", "pdf", "lzh", "zip", "other" }));
    QCOMPARE(box->currentText(), QStringLiteral("jpg"));
    QCOMPARE(f.w->state().views.fileType, QStringLiteral("jpg"));

    // A choice by keyboard goes through the type box's activation.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), QStringLiteral("gif"));
    QCOMPARE(f.w->state().views.fileType, QStringLiteral("gif"));
}

void TstUiMainWindow::initialPanels()
{
    Fixture f(defaultIni());
    QCOMPARE(f.panel(1), QString());
    QCOMPARE(f.panel(2), QStringLiteral(u"格納フォルダ： /tmp/store"));
    QCOMPARE(f.panel(3), QStringLiteral(u"手動"));
    QCOMPARE(f.panel(4), QStringLiteral(u"\u3000L"));
    QCOMPARE(f.panel(5), QStringLiteral(u"\u3000R"));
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

    Fixture f(defaultIni(inHistory ? QStringList { "http://example.invalid/", url } : QStringList {}));
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    auto* box = f.child<QComboBox>("cmbURL");
    box->setFocus();
    box->lineEdit()->setText(url);
    QWidget* target = box->lineEdit();
    if (onTypeBox) {
        target = f.child<QComboBox>("cmbType");
        target->setFocus();
    }
    if (throughWindow)
        QTest::keyClick(f.w->windowHandle(), Qt::Key_Return);
    else
        QTest::keyClick(target, Qt::Key_Return);

    QTRY_COMPARE(f.w->treePort().nodeCount(), 1);
    QCOMPARE(f.w->treePort().image(1), QStringLiteral("OpenR"));
    QCOMPARE(f.w->treePort().nodeText(1), url);
    QCOMPARE(f.panel(panel::Message), QStringLiteral(u"指定サイトに接続しています"));
    QVERIFY(f.w->state().has(flag::rootFetchBusy));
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
    QCOMPARE(f.w->treePort().image(1), QStringLiteral("CloseP"));
    QVERIFY(!f.w->state().has(flag::rootFetchBusy));
}

// An Enter that the focused box leaves unused travels up to the window: it
// still starts once, seen here by the one warning of an automatic start
// without a storage folder.
void TstUiMainWindow::enterWarnsOnce()
{
    QStringList ini = defaultIni();
    ini.replaceInStrings(QStringLiteral("savFile=/tmp/store"), QStringLiteral("savFile="));
    Fixture f(ini);
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    f.w->statusPort().setText(panel::Mode, panel::Automatic);
    f.child<QComboBox>("cmbURL")->lineEdit()->setText(QStringLiteral("http://127.0.0.1:9/"));
    auto* type = f.child<QComboBox>("cmbType");
    type->setFocus();

    QStringList boxes;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + u'|' + box->text();
            box->reject();
        }
    });
    closer.start(10);
    QTest::keyClick(type, Qt::Key_Return);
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
    choose(1);
    QTRY_COMPARE(server.hits("/b.html"), 2);
    f.w->runButton(QStringLiteral("btnStop"));

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentText(), a);
    QTest::qWait(100);
    QCOMPARE(server.hits("/a.html"), 0);
}

void TstUiMainWindow::splitterDrag()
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

// The right button opens the pop-up menu without changing the selection; its
// one command copies the URL of the row clicked last.
void TstUiMainWindow::popupCopiesTheSelectedUrl()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QtFileList& list = f.w->listPort();
    list.addRow(QStringLiteral("a"), img::ListY, QStringLiteral("http://h/a.jpg"));
    list.addRow(QStringLiteral("b"), img::ListY, QStringLiteral("http://h/b.jpg"));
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
void TstUiMainWindow::listPortSortsInDisplayOrder()
{
    Fixture f(defaultIni());
    QtFileList& list = f.w->listPort();
    const auto texts = [&list] {
        QStringList t;
        for (int r = 1; r <= list.rowCount(); ++r)
            t << list.rowText(r) + u'|' + list.rowUrl(r);
        return t;
    };
    list.addRow("b", img::ListY, "u1");
    list.addRow("C", img::ListY, "u2");
    list.addRow("a", img::ListY, "u3");
    list.sortBy(0, true);
    QCOMPARE(texts(), (QStringList { "a|u3", "b|u1", "C|u2" }));
    QCOMPARE(list.addRow("B", img::ListG, "u4"), 3);
    QCOMPARE(texts(), (QStringList { "a|u3", "b|u1", "B|u4", "C|u2" }));
    QCOMPARE(list.rowIcon(3), img::ListG);
    list.sortBy(1, false);
    QCOMPARE(texts(), (QStringList { "B|u4", "a|u3", "C|u2", "b|u1" }));
    list.setSorted(false);
    QCOMPARE(list.addRow("0", img::ListY, "u0"), 5);
    list.setRowIcon(9, img::ListP); // no such row: nothing happens
    QCOMPARE(list.rowUrl(0), QString());

    // A header click is only reported, 1-based; the port does not sort by itself.
    QList<int> headers;
    list.onHeaderClick = [&headers](int c) { headers << c; };
    auto* view = f.child<QTreeWidget>("lstView");
    emit view->header()->sectionClicked(1);
    QCOMPARE(headers, QList<int> { 2 });
    QCOMPARE(list.rowUrl(5), QStringLiteral("u0"));
}

// Tree nodes number in the order they were added; a check box toggle is a
// check event and not a node click.
void TstUiMainWindow::treePortChecksAreNotClicks()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QtTreeView& tree = f.w->treePort();
    tree.clear();
    QCOMPARE(tree.addNode(0, "root", img::OpenR), 1);
    QCOMPARE(tree.addNode(1, "a", img::CloseY), 2);
    QCOMPARE(tree.addNode(1, "b", img::CloseY), 3);
    QCOMPARE(tree.addNode(2, "a1", img::CloseY), 4);
    QCOMPARE(tree.addNode(77, "stray", img::CloseY), 5);
    QCOMPARE(tree.parentOf(4), 2);
    QCOMPARE(tree.parentOf(5), 0);
    tree.setImage(3, img::CloseP);
    tree.setImage(0, img::CloseG);
    QCOMPARE(tree.image(3), img::CloseP);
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

void TstUiMainWindow::placementWrittenOnClose()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QCOMPARE(f.w->pos(), QPoint(twips::toPxX(f.w.get(), 1000), twips::toPxY(f.w.get(), 1000)));
    f.w->close();
    QCOMPARE(f.stored("MainLeft").toDouble(), 1000.0);
    QCOMPARE(f.stored("MainTop").toDouble(), 1000.0);
    QCOMPARE(f.stored("MainWidth").toDouble(), 10500.0);
    QCOMPARE(f.stored("MainHeight").toDouble(), 6945.0);
    QCOMPARE(f.stored("ViewMode").toString(), QStringLiteral("3"));

    // The next start opens where the last one was left.
    QSettings(f.storePath(), QSettings::IniFormat).setValue("Settings/MainLeft", "3000");
    MainWindowSetup setup;
    setup.appFolder = f.dir.path();
    setup.userStorePath = f.storePath();
    MainWindow next(setup);
    next.start();
    QCOMPARE(next.pos().x(), twips::toPxX(&next, 3000));
    QCOMPARE(next.pos().y(), twips::toPxY(&next, 1000));
}

// Closing while a scan yields: the scan is told to stop, the window stays
// until the scan has returned, then closes and stores its place.
void TstUiMainWindow::closeDuringScanWaits()
{
    Fixture f(defaultIni());
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    f.w->state().run.scanning = true;
    f.w->closeCommand();
    QTest::qWait(50);
    QVERIFY(f.w->isVisible());
    QVERIFY(f.w->state().has(flag::stopRequested));
    QVERIFY(f.w->state().run.closeRequested);
    QVERIFY(!f.stored("MainLeft").isValid());

    f.w->state().run.scanning = false;
    QTRY_VERIFY(!f.w->isVisible());
    QCOMPARE(f.stored("MainLeft").toDouble(), 1000.0);
}

// The same through the real pipeline: a long page is being scanned when the
// window is closed; the scan ends early and the close completes.
void TstUiMainWindow::closeDuringARealScan()
{
    QByteArray page = "<html><head><title>long</title></head><body>\n";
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
        if (f.w->state().run.scanning && !closedInScan) {
            closedInScan = true;
            f.w->close();
        }
    });
    closer.start();
    crawler::startCrawl(f.w->ctx(), server.url("/long.html"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.w->isVisible(), 20000);
    QVERIFY(closedInScan);
    QVERIFY(!f.w->state().run.scanning);
    QVERIFY(f.w->treePort().nodeCount() < 20001);
    QCOMPARE(f.stored("MainLeft").toDouble(), 1000.0);
}

void TstUiMainWindow::splashHandsOver()
{
    AppState s;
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

QTEST_MAIN(TstUiMainWindow)
#include "tst_ui_mainwindow.moc"
