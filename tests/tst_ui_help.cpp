/*
 * Checks the help from two sides: how its window opens and closes from the main window, and
 * whether the bundled pages hang together. The first test drives one fixture through F1, the menu
 * and the toolbar, and its steps build on each other, since each looks at the window the last one
 * left. The second needs no main window: it reads the pages as text from the resources, checks
 * each reference it finds, then walks the links from the index. Both depend on the help window for
 * the page resources.
 */
#include "files.h"
#include "mainwindowfixture.h"
#include "tools/ui/helpwindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using tools::HelpWindow;

namespace {

// Takes resource paths such as ":/help/index.html" as well as files on disk, and decodes them as
// UTF-8.
QString readText(const QString& path)
{
    return QString::fromUtf8(test::readFile(path));
}

} // namespace

class TstUiHelp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // F1, the menu item and the toolbar's "?" open one window on the index; an
    // open one is raised as it is; a closed one opens on the index again.
    void opensOnceOnTheIndex()
    {
        test::Fixture f(test::defaultIni());
        // Key focus needs an active window, not just a visible one.
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        const QString cwd = QDir::currentPath();
        // F1 is sent to the URL box's own editor, so the key has to work from within a text field
        // and not only from the window.
        auto* edit = f.child<QComboBox>("cmbURL")->lineEdit();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        auto* help = f.w->findChild<HelpWindow*>();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->browser()->source(), HelpWindow::indexUrl());
        QVERIFY(!help->browser()->documentTitle().isEmpty());
        QCOMPARE(help->windowTitle(), QStringLiteral(u"クイルバロウ ヘルプ"));
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral(u"格納開始")));
        // Opening the help must leave the process's working directory alone, since relative paths
        // elsewhere depend on it.
        QCOMPARE(QDir::currentPath(), cwd);

        // Moves off the index on purpose. If the menu item or the button reloaded the index or
        // made a second window, the checks below would notice; on the index itself a reload would
        // go unseen.
        help->browser()->setSource(QUrl(QStringLiteral("qrc:/help/mode-auto.html")));
        QCOMPARE(help->windowTitle(), QStringLiteral(u"クイルバロウ ヘルプ - 自動モード"));
        f.w->findChild<QAction*>("mnuHelpIndex")->trigger();
        QTest::mouseClick(f.child<QToolButton>("btnHelp"), Qt::LeftButton);
        QCOMPARE(f.w->findChildren<HelpWindow*>().size(), 1);
        QCOMPARE(f.w->findChild<HelpWindow*>(), help);
        QCOMPARE(help->browser()->source(), QUrl(QStringLiteral("qrc:/help/mode-auto.html")));

        // The QPointer turns null when the window is really deleted, which happens some time after
        // close(). Without the wait, findChild could return the old window instead of the new one.
        QPointer<HelpWindow> closed = help;
        help->close();
        QTRY_VERIFY(closed.isNull());
        f.w->findChild<QAction*>("mnuHelpIndex")->trigger();
        help = f.w->findChild<HelpWindow*>();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->browser()->source(), HelpWindow::indexUrl());

        // The help goes with the main window.
        f.w->close();
        QTRY_VERIFY(!help->isVisible());
    }

    // Every link and picture of every page names a bundled file (and an anchor
    // that is there); every page can be reached from the index.
    void everyLinkResolves()
    {
        // Must stay ahead of the directory listing below, which would otherwise find no pages.
        HelpWindow window; // loads the pages' resources
        const QUrl base(QStringLiteral("qrc:/help/"));
        const QStringList pages = QDir(QStringLiteral(":/help")).entryList({ QStringLiteral("*.html") });
        QVERIFY(pages.contains(QStringLiteral("index.html")));
        // Keeps the loops from passing on an empty or nearly empty list.
        QVERIFY(pages.size() > 10);

        // Group 1 is the attribute and group 2 its value. Only double-quoted values match, so a
        // page that used single quotes would go unchecked.
        static const QRegularExpression refs(QStringLiteral("(href|src)\\s*=\\s*\"([^\"]*)\""));
        QSet<QString> reached { QStringLiteral("/help/index.html") };
        QStringList queue { QStringLiteral("/help/index.html") };
        for (const QString& page : pages) {
            const QUrl pageUrl = base.resolved(QUrl(page));
            // Turns a URL into a resource path: "mode-auto.html" resolves to
            // "qrc:/help/mode-auto.html", whose path with a colon in front is
            // ":/help/mode-auto.html".
            const QString text = readText(QLatin1Char(':') + pageUrl.path());
            QVERIFY2(text.contains(QStringLiteral("<title>")), qPrintable(page));
            for (auto it = refs.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                // Resolved against the page itself, so a bare "#top" points back into the same
                // page and its anchor is looked up there.
                const QUrl target = pageUrl.resolved(QUrl(m.captured(2)));
                const QString where = page + QStringLiteral(": ") + m.captured(2);
                // Web links are skipped, so the test needs no network. Any other scheme fails the
                // comparison that follows.
                if (target.scheme() == u"http" || target.scheme() == u"https")
                    continue;
                QCOMPARE(target.scheme(), QStringLiteral("qrc"));
                const QString file = QLatin1Char(':') + target.path();
                QVERIFY2(QFileInfo(file).isFile(), qPrintable(where));
                // Decodes the picture, so a file that exists but isn't a readable image fails too.
                if (m.captured(1) == u"src")
                    QVERIFY2(!QImage(file).isNull(), qPrintable(where));
                if (target.hasFragment()) {
                    const QString anchor = target.fragment();
                    const QString body = readText(file);
                    QVERIFY2(body.contains(QStringLiteral("id=\"%1\"").arg(anchor))
                            || body.contains(QStringLiteral("name=\"%1\"").arg(anchor)),
                        qPrintable(where));
                }
            }
        }
        // Reachability, following the links the browser itself would follow.
        while (!queue.isEmpty()) {
            // Walks breadth first. A page enters reached at the moment it is queued, so pages that
            // link to each other are read once and the loop ends.
            const QString path = queue.takeFirst();
            const QString text = readText(QLatin1Char(':') + path);
            for (auto it = refs.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                const QUrl target = QUrl(QStringLiteral("qrc:") + path).resolved(QUrl(m.captured(2)));
                // path() leaves out the fragment, so "a.html#x" and "a.html" count as one page.
                // Pictures and links to other file types are not followed.
                if (m.captured(1) != u"href" || !target.path().endsWith(u".html")
                    || reached.contains(target.path()))
                    continue;
                reached.insert(target.path());
                queue << target.path();
            }
        }
        for (const QString& page : pages)
            QVERIFY2(reached.contains(QStringLiteral("/help/") + page), qPrintable(page));
    }
};

QTEST_MAIN(TstUiHelp)
#include "tst_ui_help.moc"
