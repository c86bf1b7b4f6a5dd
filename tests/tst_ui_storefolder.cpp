/*
 * Drives the storage folder chooser through its own widgets and checks what it leaves in the
 * shared state, the status panel, the settings file and the recorded prompts. A test opens the
 * chooser over a fresh test::World, finds it again among the top-level widgets by object name,
 * types or browses to a path, and presses a button. OK is the step that chooses a folder;
 * browsing, making a folder and Cancel must leave the stored one alone. Closed choosers are
 * deleted between tests, so one test's dialog is not there for the next.
 */
#include "base/vocab.h"
#include "collector/localname.h"
#include "collector/storefolder.h"
#include "collector/ui/storefolderdialog.h"
#include "files.h"

#include "fakes.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace qb;

namespace {

// Only a visible chooser counts, because a closed one stays among the top-level widgets until its
// deferred delete has run. Null therefore also serves the tests as proof that the chooser has
// closed.
QDialog* openChooser()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmFileGet") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Counts on past the first match, so a second chooser opened by mistake shows up as 2.
int openChoosers()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmFileGet") && w->isVisible())
            ++n;
    return n;
}

// A null dialog or an unknown name gives null, which typePath and click turn into a test failure
// instead of a crash.
template <typename T> T* part(QDialog* d, const char* name)
{
    return d ? d->findChild<T*>(QLatin1String(name)) : nullptr;
}

// Replaces the whole path, so it can be called again on the same chooser. A failed QVERIFY in here
// leaves only this helper; the calling test runs on.
void typePath(QDialog* d, const QString& text)
{
    auto* box = part<QLineEdit>(d, "txtFolder");
    QVERIFY(box);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    // The test's key events carry Latin-1 only; other text is pasted in.
    bool latin1 = true;
    // The limit is 0x80, so anything outside ASCII is pasted. One such character, like 新 (U+65B0),
    // sends the whole path through insert, which lands in the box just emptied.
    for (QChar c : text)
        latin1 = latin1 && c.unicode() < 0x80;
    if (latin1)
        QTest::keyClicks(box, text);
    else
        box->insert(text);
}

void click(QDialog* d, const char* button)
{
    auto* b = part<QPushButton>(d, button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Closed dialogs delete themselves later; let that happen between tests.
void settle()
{
    // Deferred deletes are asked for by type, since processEvents by itself leaves them pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QString slashed(const QString& p)
{
    return collector::withTrailingSeparator(p);
}

} // namespace

class TestUiStoreFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test and each data row, when the World local to the test has already been
    // destroyed.
    void cleanup() { settle(); }

    void okTakesTypedPath_data()
    {
        QTest::addColumn<QString>("typedTail"); // appended to the temporary folder
        QTest::addColumn<bool>("root");
        // The first two rows must end in the same stored folder; the root row ignores typedTail
        // and types the root path alone.
        QTest::newRow("without separator") << QString() << false;
        QTest::newRow("with separator") << QStringLiteral("/") << false;
        QTest::newRow("volume root") << QString() << true;
    }
    void okTakesTypedPath()
    {
        QFETCH(QString, typedTail);
        QFETCH(bool, root);
        QTemporaryDir dir;
        test::World w;
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        // The lines around savFile are there to show that OK replaces that one value and keeps the
        // rest, line ends included.
        QVERIFY(test::writeFile(ini, "optLevel=2\r\nsavFile=\r\nsavTree=\r\n"));
        w.s.str.settingsPath = ini;
        const QString folder = root ? QDir::rootPath() : dir.path();
        collector::showStoreFolderDialog(w.collector, nullptr);
        QDialog* d = openChooser();
        QVERIFY(d);
        typePath(d, root ? folder : folder + typedTail);
        // A typed path counts only after OK.
        QVERIFY(w.s.str.savedStoreFolder.isEmpty());
        click(d, "btnOK");
        // Built from the folder without typedTail: "/tmp/x" and "/tmp/x/" are both expected as
        // "/tmp/x/", and the root "/" stays "/".
        const QString expected = slashed(folder);
        QCOMPARE(w.s.str.storeFolder, expected);
        QCOMPARE(w.s.str.savedStoreFolder, expected);
        // The prefix is spelled out instead of taken from panel::FolderPrefix, so the visible
        // wording itself is checked.
        QCOMPARE(w.status.text(panel::Folder), QStringLiteral(u"格納フォルダ： ") + expected);
        // The expected value comes from a helper of the collector, so a doubled separator on both
        // sides would pass the comparisons above. This check rules that out by itself.
        QVERIFY(!w.s.str.storeFolder.endsWith(QString(QDir::separator()) + QDir::separator()));
        QVERIFY(!openChooser());
        // Written at once, not at the next store.
        QCOMPARE(test::readFile(ini), "optLevel=2\r\nsavFile=" + expected.toUtf8() + "\r\nsavTree=\r\n");
    }

    void newFolderOnExistingName()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old")));
        test::World w;
        collector::showStoreFolderDialog(w.collector, nullptr);
        QDialog* d = openChooser();
        const QString old = dir.filePath(QStringLiteral("old"));
        typePath(d, old);
        click(d, "btnNew");
        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), std::size_t(1));
        QCOMPARE(w.prompt.boxes[0].title, QStringLiteral(u"新規フォルダ"));
        QCOMPARE(w.prompt.boxes[0].text, QStringLiteral(u"フォルダ名が同じです。"));
        // The folder list moves there all the same.
        QCOMPARE(part<QLineEdit>(d, "txtFolder")->text(), slashed(old));
        // Moving the list to a folder does not choose it; that still takes OK.
        QVERIFY(w.s.str.storeFolder.isEmpty());
        QVERIFY(openChooser());
        // Closes the chooser, or the next test's openChooser could find this one.
        click(d, "btnCancel");
    }

    void newFolderCreates()
    {
        QTemporaryDir dir;
        test::World w;
        collector::showStoreFolderDialog(w.collector, nullptr);
        QDialog* d = openChooser();
        // A name outside ASCII, so the path is pasted and the new folder must carry the same
        // characters on disk.
        const QString fresh = dir.filePath(QStringLiteral(u"新しい"));
        typePath(d, fresh);
        click(d, "btnNew");
        QVERIFY(w.prompt.boxes.empty());
        QVERIFY(QFileInfo(fresh).isDir());
        QCOMPARE(part<QLineEdit>(d, "txtFolder")->text(), slashed(fresh));
        QVERIFY(w.s.str.storeFolder.isEmpty());
        click(d, "btnCancel");
    }

    void browseThenCancel()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        test::World w;
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        // The file deliberately names another folder than the state set below, so a write on
        // Cancel would change its text and be noticed.
        QVERIFY(test::writeFile(ini, "savFile=/old/\r\n"));
        w.s.str.settingsPath = ini;
        // Kept for the last check, because browsing must not move the process's working directory.
        const QString cwd = QDir::currentPath();
        const QString earlier = slashed(dir.path());
        w.s.str.savedStoreFolder = earlier;
        w.s.str.storeFolder = earlier;
        w.status.setText(panel::Folder, panel::FolderPrefix + earlier);
        collector::showStoreFolderDialog(w.collector, nullptr);
        QDialog* d = openChooser();
        QCOMPARE(part<QLineEdit>(d, "txtFolder")->text(), earlier);

        auto* list = part<QListWidget>(d, "dirDisp");
        QVERIFY(list);
        const auto found = list->findItems(QStringLiteral("sub"), Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // The signal is emitted directly, because whether one click or two activates an item
        // depends on the platform's style.
        Q_EMIT list->itemActivated(found.first());
        const QString browsed = slashed(dir.filePath(QStringLiteral("sub")));
        QCOMPARE(part<QLineEdit>(d, "txtFolder")->text(), browsed);
        QCOMPARE(w.s.str.storeFolder, earlier); // browsing is not choosing

        // "ｷｬﾝｾﾙ" changes nothing: the storage folder, where files go, the
        // settings file and the working directory stay as they were.
        click(d, "btnCancel");
        QVERIFY(!openChooser());
        QCOMPARE(w.s.str.storeFolder, earlier);
        QCOMPARE(w.s.str.savedStoreFolder, earlier);
        QCOMPARE(w.status.text(panel::Folder), panel::FolderPrefix + earlier);
        // The host and path of the URL go below the storage folder, so this shows where a file
        // would really land after Cancel.
        QCOMPARE(collector::makeLocalPath(w.s, QStringLiteral("http://h.test/a.jpg")),
            QDir::fromNativeSeparators(earlier) + QStringLiteral("h.test/a.jpg"));
        QCOMPARE(test::readFile(ini), QByteArray("savFile=/old/\r\n"));
        QCOMPARE(QDir::currentPath(), cwd);
    }

    // Paths that are not there leave the chooser open and usable.
    void missingPathKeepsChooserOpen()
    {
        QTemporaryDir dir;
        test::World w;
        collector::showStoreFolderDialog(w.collector, nullptr);
        QDialog* d = openChooser();
        // Two levels are missing, so making "deeper" alone cannot succeed while "gone" does not
        // exist.
        const QString missing = dir.filePath(QStringLiteral("gone/deeper"));
        typePath(d, missing);
        click(d, "btnOK");
        QVERIFY(openChooser());
        QCOMPARE(w.prompt.boxes.size(), std::size_t(1));
        QVERIFY(w.prompt.boxes[0].text.contains(missing));
        QVERIFY(w.s.str.savedStoreFolder.isEmpty());

        click(d, "btnNew"); // its parent is missing too
        QVERIFY(openChooser());
        // The box from OK is still recorded at index 0, so the refusal from the new-folder button
        // is the second, at index 1.
        QCOMPARE(w.prompt.boxes.size(), std::size_t(2));
        QCOMPARE(w.prompt.boxes[1].title, QStringLiteral(u"新規フォルダ"));
        QVERIFY(!QFileInfo::exists(missing));

        // The same chooser, after two refusals, must still accept a good path.
        typePath(d, dir.path());
        click(d, "btnOK");
        QVERIFY(!openChooser());
        QCOMPARE(w.s.str.savedStoreFolder, slashed(dir.path()));
    }

    void secondOpenOnlyRaises()
    {
        test::World w;
        collector::showStoreFolderDialog(w.collector, nullptr);
        QDialog* first = openChooser();
        collector::showStoreFolderDialog(w.collector, nullptr);
        QCOMPARE(openChoosers(), 1);
        // The same pointer shows that the first chooser was kept, not closed and replaced by a new
        // one.
        QCOMPARE(openChooser(), first);
        QVERIFY(!first->isModal());
        QVERIFY(part<QPushButton>(first, "btnOK")->isDefault());
        // How many drives there are depends on the machine, so only an empty list fails.
        QVERIFY(part<QComboBox>(first, "drvDisp")->count() >= 1);
        click(first, "btnCancel");
    }
};

QTEST_MAIN(TestUiStoreFolder)
#include "tst_ui_storefolder.moc"
