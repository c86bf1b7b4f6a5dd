// SIGTERM or SIGINT in the middle of storing: the program (this test run
// again as the program, through the same start-up, offscreen, over files of
// its own) closes its window as the close command does, so no part file is
// left, the stored file stays, the placement is written, and the status is
// 128 + the signal's number.

#include "app/ui/program.h"
#include "base/vocab.h"
#include "testserver.h"
#include "views/statusswitches.h"

#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <csignal>

using namespace qb;

namespace {

const char* const kAsProgram = "--as-program";

// The program, with the mode switched to automatic and a start URL entered
// once its window is up, as the user would.
int runAsProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString url = QString::fromLocal8Bit(argv[3]);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* m = qobject_cast<MainWindow*>(w);
            if (!m || !m->isVisible())
                continue;
            poll.stop();
            views::statusPanelClick(m->house().views, panel::Mode);
            m->enterUrl(url);
            return;
        }
    });
    poll.start();
    const MainWindowSetup setup { folder, folder + QStringLiteral("/config"),
        folder + QStringLiteral("/store.ini") };
    return runWindow(app, cli::CommandLine {}, setup);
}

// Every file below folder, hidden ones too, by its path below it.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

bool hasFileEndingIn(const QStringList& files, const QString& end)
{
    return std::any_of(files.cbegin(), files.cend(), [&end](const QString& f) { return f.endsWith(end); });
}

} // namespace

class TstUiQuitSignal : public QObject {
    Q_OBJECT
private slots:
    void closesAsTheCloseCommand_data();
    void closesAsTheCloseCommand();
};

void TstUiQuitSignal::closesAsTheCloseCommand_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TstUiQuitSignal::closesAsTheCloseCommand()
{
    QFETCH(int, signo);
    test::TestServer server;
    QVERIFY(server.listen());
    server.route("/site/index.html",
        test::TestServer::ok(
            "<html><body><a href=\"big.jpg\">B</a> <a href=\"small.jpg\">S</a></body></html>"));
    server.route("/site/small.jpg", test::TestServer::ok(test::TestServer::pattern(0, 3000), "image/jpeg"));
    // Part of the body, then nothing more while the connection stays open.
    test::TestServer::Reply stalled;
    stalled.raw = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 200000\r\n\r\n"
        + test::TestServer::pattern(0, 8192);
    stalled.closeAfter = false;
    server.route("/site/big.jpg", stalled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString store = dir.filePath(QStringLiteral("store"));
    QVERIFY(QDir().mkpath(store));
    QFile ini(dir.filePath(QStringLiteral("Quillbarrow.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("optLevel=1\r\noptRetry=3\r\noptMulti=4\r\noptIgnore=False\r\nsavFile=" + store.toUtf8()
        + "/\r\nsavTree=\r\n");
    ini.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
        { QString::fromLatin1(kAsProgram), dir.path(), server.url(QStringLiteral("/site/index.html")) });
    QVERIFY(program.waitForStarted());

    const QString small = QStringLiteral("small.jpg");
    QTRY_VERIFY_WITH_TIMEOUT(hasFileEndingIn(filesBelow(store), small)
            && hasFileEndingIn(filesBelow(store), QStringLiteral(".part")),
        60000);

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signo), 0);
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 60000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signo);

    const QStringList left = filesBelow(store);
    QVERIFY2(left.size() == 1 && left.front().endsWith(small), qPrintable(left.join(u' ')));
    const QSettings placement(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
    QVERIFY(placement.contains(QStringLiteral("Settings/MainWidth")));
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], kAsProgram) == 0)
        return runAsProgram(argc, argv);
    QApplication app(argc, argv);
    TstUiQuitSignal t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_ui_quitsignal.moc"
