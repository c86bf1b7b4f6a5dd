/*
 * Checks the store folder code in two halves: writing folder settings back into the settings file,
 * and the state of the folder chooser. The settings tests put a file in a temporary program
 * folder, call the save once or twice and compare the bytes and the in-memory tree folder
 * afterwards. The chooser tests drive a plain FolderChooser value through load, drive change and
 * new folder, then read its folder and path box. Warnings are read back from the test world's
 * prompt, which counts beeps and keeps the boxes.
 */
#include "base/settings.h"
#include "base/vocab.h"
#include "collector/storefolder.h"
#include "files.h"

#include "fakes.h"

#include <QtTest>

using namespace qb;

// Qt Test calls a slot ending in _data first, then runs the slot of the same name once per row, so
// QFETCH names and types must match the columns. Each run builds its own World and temporary
// folder, so rows share nothing.
class TestStoreFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveFolderSettings_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("linkFile");
        QTest::addColumn<QByteArray>("after");
        // Order, line endings and unrelated lines must survive, since the whole file is compared
        // byte for byte.
        QTest::newRow("both keys")
            << QByteArray("optLevel=2\r\nsavFile=/old/\r\nsavTree=/old/\r\nhttp://h.test/\r\n")
            << "/links/site.nod"
            << QByteArray("optLevel=2\r\nsavFile=/store/\r\nsavTree=/links/\r\nhttp://h.test/\r\n");
        // With no link file the savTree value is emptied, but its line stays.
        QTest::newRow("no link file") << QByteArray("savTree=/old/\r\nsavFile=\r\n") << QString()
                                      << QByteArray("savTree=\r\nsavFile=/store/\r\n");
        QTest::newRow("key in another case left alone")
            << QByteArray("SavFile=/keep/\r\nsavfile=/keep/\r\nsavTree=\r\n") << QString()
            << QByteArray("SavFile=/keep/\r\nsavfile=/keep/\r\nsavTree=\r\n");
        // A link file is given here, yet no savTree line may appear: saving replaces values and
        // adds no keys.
        QTest::newRow("missing key not added")
            << QByteArray("optLevel=1\r\nsavFile=/old/\r\n") << "/links/a.nod"
            << QByteArray("optLevel=1\r\nsavFile=/store/\r\n");
        // A key counts only at the start of a line, so x= keeps its value. It ends at the first
        // equals sign, so in savFile==/old/ the value replaced is "=/old/".
        QTest::newRow("key inside a value")
            << QByteArray("x=savFile=/keep/\r\nsavFile==/old/\r\n") << QString()
            << QByteArray("x=savFile=/keep/\r\nsavFile=/store/\r\n");
    }
    void saveFolderSettings()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, linkFile);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        test::World w;
        w.s.str.appFolder = dir.path();
        const QString ini = dir.filePath(settings::kFileName);
        QVERIFY(test::writeFile(ini, before));
        w.s.str.linkFilePath = linkFile;
        // The savFile value comes from savedStoreFolder; storeFolder is left unset here.
        w.s.str.savedStoreFolder = QStringLiteral("/store/");
        QVERIFY(collector::saveFolderSettings(w.collector));
        QCOMPARE(test::readFile(ini), after);
        // The tree folder is the link file's path up to and including its last slash:
        // "/links/site.nod" has it at index 6, so 7 characters remain, "/links/".
        QCOMPARE(w.s.str.treeFolder,
            linkFile.isEmpty() ? QString() : linkFile.left(linkFile.lastIndexOf(u'/') + 1));
    }

    void saveFolderSettingsWithoutFile()
    {
        QTemporaryDir dir;
        test::World w;
        w.s.str.appFolder = dir.path();
        w.s.str.linkFilePath = QStringLiteral("/links/a.nod");
        QVERIFY(!collector::saveFolderSettings(w.collector));
        QVERIFY(!QFileInfo::exists(dir.filePath(settings::kFileName)));
        // The tree folder in memory is updated even though the save reports failure.
        QCOMPARE(w.s.str.treeFolder, QStringLiteral("/links/"));

        // An empty settings file fails like a missing one, and must stay empty.
        QVERIFY(test::writeFile(dir.filePath(settings::kFileName), {}));
        QVERIFY(!collector::saveFolderSettings(w.collector));
        QCOMPARE(test::readFile(dir.filePath(settings::kFileName)), QByteArray());
    }

    // A volume that cannot be read: the warning, and back to the program's volume.
    void driveNotReady()
    {
        QTemporaryDir app;
        test::World w;
        w.s.str.appFolder = app.path();
        collector::FolderChooser c = collector::makeFolderChooser();
        const QString home = collector::driveOf(c.drives, app.path());
        QVERIFY(!home.isEmpty());
        const QString gone = QStringLiteral("/no-medium-here");
        c.drives << gone;
        c.driveReady = [&](const QString& root) { return root != gone; };
        // Gives the fallback a known folder to land in on the program's volume; the folder and
        // path box checks below expect it.
        c.driveFolder[home] = app.path();

        collector::chooserDriveChanged(w.collector, c, gone);
        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), std::size_t(1));
        QCOMPARE(w.prompt.boxes[0].title, QStringLiteral(u"個別ファイルの復元"));
        QCOMPARE(w.prompt.boxes[0].text, QStringLiteral(u"ドライブの準備ができていません。"));
        QCOMPARE(w.prompt.boxes[0].icon, MsgIcon::Exclamation);
        QCOMPARE(c.drive, home);
        QCOMPARE(c.folder, QDir::cleanPath(app.path()));
        QCOMPARE(c.pathBox, collector::withTrailingSeparator(app.path()));
        QVERIFY(w.s.str.storeFolder.isEmpty()); // browsing is not choosing
    }

    void driveOfPicksInnermostVolume()
    {
        // "/media/usb" is a plain text prefix of both "/media/usb2" and "/media/usbx/a", so
        // matching must stop at whole path components. The last path therefore belongs to "/".
        const QStringList drives { QStringLiteral("/"), QStringLiteral("/media/usb"),
            QStringLiteral("/media/usb2") };
        QCOMPARE(collector::driveOf(drives, QStringLiteral("/media/usb/a")), QStringLiteral("/media/usb"));
        QCOMPARE(collector::driveOf(drives, QStringLiteral("/media/usb2")), QStringLiteral("/media/usb2"));
        QCOMPARE(collector::driveOf(drives, QStringLiteral("/media/usbx/a")), QStringLiteral("/"));
    }

    // The chooser starts in the storage folder while it exists, else in the
    // home folder (never the working directory), and changes no state by opening.
    void startFolder_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("set");
        QTest::newRow("storage folder") << true << true;
        QTest::newRow("storage folder gone") << false << true;
        QTest::newRow("no storage folder") << false << false;
    }
    void startFolder()
    {
        QFETCH(bool, exists);
        QFETCH(bool, set);
        QTemporaryDir dir;
        const QString store = exists ? dir.path() : QStringLiteral("/surely/not/there");
        test::World w;
        w.s.str.storeFolder = set ? collector::withTrailingSeparator(store) : QString();
        w.s.str.savedStoreFolder = w.s.str.storeFolder;
        const QString cwd = QDir::currentPath();
        // If home were the temporary folder, a start in the working directory would look the same
        // as a start in home.
        QVERIFY(QDir::cleanPath(QDir::homePath()) != QDir::cleanPath(dir.path()));
        QVERIFY(QDir::setCurrent(dir.path())); // the working directory is no start
        collector::FolderChooser c = collector::makeFolderChooser();
        collector::chooserLoad(w.collector, c);
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave later tests in a folder that is then deleted.
        QVERIFY(QDir::setCurrent(cwd));
        const QString start = exists ? dir.path() : QDir::homePath();
        QCOMPARE(c.folder, QDir::cleanPath(start));
        // The folder is held without a trailing separator, the path box with one.
        QCOMPARE(c.pathBox, collector::withTrailingSeparator(QDir::cleanPath(start)));
        QCOMPARE(w.s.str.storeFolder, set ? collector::withTrailingSeparator(store) : QString());
        QVERIFY(w.prompt.boxes.empty());
    }

    // "新規ﾌｫﾙﾀﾞ" with no name asks for one and makes nothing.
    void newFolderNeedsAName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
    }
    void newFolderNeedsAName()
    {
        QFETCH(QString, typed);
        QTemporaryDir dir;
        test::World w;
        collector::FolderChooser c = collector::makeFolderChooser();
        QVERIFY(collector::chooserSetFolder(w.collector, c, dir.path()));
        // The path box doubles as the field for the new folder's name, so it is filled after the
        // folder has been set.
        c.pathBox = typed;
        collector::chooserNewFolder(w.collector, c);
        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), std::size_t(1));
        QCOMPARE(w.prompt.boxes[0].title, QStringLiteral(u"新規フォルダ"));
        QCOMPARE(w.prompt.boxes[0].text, QStringLiteral(u"作成するフォルダの名前を入力して下さい。"));
        QCOMPARE(c.folder, QDir::cleanPath(dir.path()));
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStoreFolder)
#include "tst_storefolder.moc"
