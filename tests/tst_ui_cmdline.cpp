// The program started with an argument, through the real start-up offscreen:
// the splash, then the main window, which enters the URL or opens the link
// file as the user would, and refuses a file that is no link file.

#include "app/ui/program.h"
#include "app/ui/splash.h"
#include "base/vocab.h"
#include "crawler/walkpoint.h"
#include "mainwindowfixture.h"
#include "testserver.h"
#include "tools/linkcodec.h"
#include "tools/linkfile.h"

#include <QComboBox>
#include <QMessageBox>
#include <QTreeWidget>
#include <QtTest>

using namespace qb;

namespace {

// What the window showed once it had taken its argument.
struct Seen {
    QString caption;
    QString urlBox;
    int listRows = 0;
    QString rootNode;
    QString boxTitle;
    QString boxText;
    bool splashUnderBox = false;
};

// Counts top-level items only, so a tree with one root and many children gives 1. The view must
// exist under that object name, because the pointer is used unchecked.
int rowsOf(MainWindow& m, const char* view)
{
    return m.findChild<QTreeWidget*>(QString::fromLatin1(view))->topLevelItemCount();
}

// Gives null while only the splash is up and again once the window is closed; the poll in
// runProgram takes null as "not yet" and waits for its next tick.
MainWindow* shownMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<MainWindow*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

bool splashShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Splash*>(w) && w->isVisible())
            return true;
    return false;
}

// Runs the program's start-up on cl; answers a message box with OK, and
// closes the window once `done` holds (or a box was answered).
Seen runProgram(const cli::CommandLine& cl, const std::function<bool(MainWindow&)>& done)
{
    // Settings, config folder and store file all live in this directory, which must outlast
    // runWindow below. The ini is closed before start-up so that its text is on disk when the
    // program reads it.
    QTemporaryDir dir;
    QFile ini(dir.filePath(settings::kFileName));
    if (ini.open(QIODevice::WriteOnly))
        ini.write((test::defaultIni().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    ini.close();
    const MainWindowSetup setup { dir.path(), dir.filePath(QStringLiteral("config")),
        dir.filePath(QStringLiteral("store.ini")) };

    Seen seen;
    QTimer poll;
    poll.setInterval(10);
    // Runs inside the event loop that runWindow spins, and also inside the nested loop of a modal
    // message box, which is how a box gets answered while the start-up is blocked on it. The
    // captured locals outlive the loop because runWindow returns before they go.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        MainWindow* m = shownMainWindow();
        if (!m)
            return;
        // Taken before the box branch, so it tells whether an earlier tick answered a box. With a
        // refused file, one tick stores the title, accepts and returns; the next finds no modal
        // box, sees boxed true and closes the window without asking done.
        const bool boxed = !seen.boxTitle.isEmpty();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.boxTitle = box->windowTitle();
            seen.boxText = box->text();
            // Has to be read before accept(), while the box is still up.
            seen.splashUnderBox = splashShown();
            box->accept();
            return;
        }
        if (!boxed && !done(*m))
            return;
        // Stopped first, so that no later tick reads the window again and overwrites seen while it
        // closes.
        poll.stop();
        seen.caption = m->windowTitle();
        seen.urlBox = m->findChild<QComboBox*>(QStringLiteral("cmbURL"))->currentText();
        seen.listRows = rowsOf(*m, "lstView");
        const QTreeWidget* tree = m->findChild<QTreeWidget*>(QStringLiteral("treView"));
        seen.rootNode = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0)->text(0) : QString();
        m->close();
    });
    poll.start();
    // A start-up that never gets there ends the loop all the same.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(30000);
    const int status = runWindow(*qApp, cl, setup);
    // Overwrites the caption so that a run that failed or timed out can't pass a caption check:
    // the giveUp timer's exit(1) gives "(no end: 1)".
    if (status != 0)
        seen.caption = QStringLiteral("(no end: %1)").arg(status);
    return seen;
}

cli::CommandLine opening(const QString& linkFile)
{
    cli::CommandLine cl;
    cl.linkFile = linkFile;
    return cl;
}

} // namespace

class TstUiCmdline : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void urlIsEnteredAfterTheSplash();
    void linkFileIsOpened();
    void fileThatIsNoLinkFileIsRefused_data();
    void fileThatIsNoLinkFileIsRefused();
};

void TstUiCmdline::urlIsEnteredAfterTheSplash()
{
    test::TestServer server;
    QVERIFY(server.listen());
    server.route("/site/index.html",
        test::TestServer::ok("<html><head><title>Site</title></head><body>"
                             "<a href=\"a.jpg\">A</a> <a href=\"b.gif\">B</a></body></html>"));
    cli::CommandLine cl;
    cl.url = server.url(QStringLiteral("/site/index.html"));

    // The tree and the list show what the scan added at their next frame.
    const Seen seen = runProgram(cl, [](MainWindow& m) {
        return m.state().table.count > 1 && !crawler::walkPoint(m.house().crawler).startRead
            && rowsOf(m, "treView") > 0 && rowsOf(m, "lstView") > 0;
    });
    QCOMPARE(seen.urlBox, cl.url);
    QCOMPARE(server.hits("/site/index.html"), 1);
    // As Enter in manual mode: the start page's jpg files are listed.
    QCOMPARE(seen.listRows, 1);
    QCOMPARE(seen.rootNode, QStringLiteral("Site"));
    QVERIFY2(seen.boxTitle.isEmpty(), qPrintable(seen.boxText));
}

void TstUiCmdline::linkFileIsOpened()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.nod"));
    tools::LinkFile lf;
    // Two of the three links below are nodes. The first one supplies what the window must show:
    // its URL in the URL box and its title as the root node.
    lf.nodeCount = 2;
    lf.crawlLevel = 1;
    lf.links = { { "http://h/", u"表紙"_qs, 1, 2, 0 }, { "http://h/a/", "A", 0, 0, 0 },
        { "http://h/x.jpg", "", 0, 0, 0 } };
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(tools::encodeLinkFile(lf));
    f.close();

    // The tree fills only if the file was accepted. A refusal ends the run too, through the box,
    // so the box is checked first and its text is printed on failure.
    const Seen seen = runProgram(opening(path), [](MainWindow& m) { return rowsOf(m, "treView") > 0; });
    QVERIFY2(seen.boxTitle.isEmpty(), qPrintable(seen.boxText));
    QCOMPARE(seen.caption, tools::captionFor(path));
    QCOMPARE(seen.urlBox, QStringLiteral("http://h/"));
    QCOMPARE(seen.rootNode, u"表紙"_qs);
    QCOMPARE(seen.listRows, 0); // nothing listed until a page is clicked
}

void TstUiCmdline::fileThatIsNoLinkFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::newRow("text") << QByteArray("optLevel=1\r\n") << true;
    // Begins like a link file but stops right away, so a check of the opening bytes alone would
    // let it through. The "missing" row leaves its bytes unused, since no file is written for it.
    QTest::newRow("cut after the signature") << QByteArray("Quillbarrow Ver2.00\x02") << true;
    QTest::newRow("missing") << QByteArray() << false;
}

void TstUiCmdline::fileThatIsNoLinkFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.nod"));
    // The inner scope closes the file, and so flushes it, before the program opens it.
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // With done never true, only a box can close the window. Were the file accepted silently, the
    // run would last until the 30 second limit and the title check would fail on an empty string.
    const Seen seen = runProgram(opening(path), [](MainWindow&) { return false; });
    QCOMPARE(seen.boxTitle, tools::kOpenTitle);
    QVERIFY2(seen.boxText.contains(QDir::toNativeSeparators(path)), qPrintable(seen.boxText));
    QVERIFY(!seen.splashUnderBox);
    // Nothing changed.
    QCOMPARE(seen.caption, msg::Caption);
    QCOMPARE(seen.urlBox, QString());
    QCOMPARE(seen.rootNode, QString());
}

QTEST_MAIN(TstUiCmdline)
#include "tst_ui_cmdline.moc"
