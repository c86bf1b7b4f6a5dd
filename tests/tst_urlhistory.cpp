// Adding to and deleting from the start-URL history in the settings file.

#include "base/settings.h"
#include "fakes.h"
#include "files.h"
#include "tools/urlhistory.h"

#include <QtTest>

using namespace qb;
using namespace qb::tools;

namespace {

// Bytes that a decode-encode trip would change (an NEC-selected character
// that the code page writes elsewhere): an untouched line must keep them.
const QByteArray kOldFile = QByteArray("optLevel=2\r\nhttp://a/\r\nsavTree=/t/\xED\x40/\r\nhttps://s/\r\n"
                                       "HTTP://A/\r\nhttp://a/\r\n");

// One settings file in a temporary folder of its own, plus a test::World whose settings path
// points at it. The World's prompt records boxes and beeps and supplies the answer to each
// question.
struct Fixture {
    QTemporaryDir dir;
    test::World w;
    QString path;
    // A null array means that no file is written at all, while an empty but non-null one would
    // create an empty file.
    explicit Fixture(const QByteArray& file = kOldFile)
    {
        path = dir.filePath(settings::kFileName);
        w.s.str.settingsPath = path;
        if (!file.isNull())
            test::writeFile(path, file);
    }
    // Gives no value when the command was refused, cancelled or failed, and otherwise the entries
    // and edit text for the drop-down list.
    std::optional<HistoryView> run(bool add, const QString& text)
    {
        return add ? addHistoryUrl(w.tools, text) : deleteHistoryUrl(w.tools, text);
    }
    // Renders each recorded box as title:text in the order shown, so a comparison also proves that
    // no further box appeared.
    QStringList boxes() const
    {
        QStringList out;
        for (const auto& b : w.prompt.boxes)
            out << b.title + u':' + b.text;
        return out;
    }
};

} // namespace

// Each command is judged by three things: the view it returns, the boxes it showed and the exact
// bytes left in the settings file.
class TestUrlHistory : public QObject {
    Q_OBJECT
private slots:
    // Crosses five bad texts with both commands, giving ten rows; the command's name in the row
    // tag keeps the tags distinct.
    void refusedText_data()
    {
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("text");
        for (const bool add : { true, false }) {
            const char* cmd = add ? "add" : "delete";
            QTest::addRow("%s empty", cmd) << add << QString();
            QTest::addRow("%s ftp", cmd) << add << QStringLiteral("ftp://a/");
            QTest::addRow("%s upper-case scheme", cmd) << add << QStringLiteral("HTTP://a/");
            QTest::addRow("%s leading space", cmd) << add << QStringLiteral(" http://a/");
            QTest::addRow("%s only line breaks", cmd) << add << QStringLiteral("\r\n");
        }
    }
    void refusedText()
    {
        QFETCH(bool, add);
        QFETCH(QString, text);
        Fixture f;
        QVERIFY(!f.run(add, text));
        QCOMPARE(f.w.prompt.beeps, 1);
        // A single box means the text is checked before the confirmation question is asked.
        QCOMPARE(f.boxes(), QStringList { (add ? kAddTitle : kDeleteTitle) + u':' + kBadUrl });
        QCOMPARE(f.w.prompt.boxes[0].icon, MsgIcon::Information);
        QCOMPARE(test::readFile(f.path), kOldFile);
    }

    void cancelledAtTheQuestion()
    {
        for (const bool add : { true, false }) {
            Fixture f;
            // The prompt answers Cancel, so the question is the only box, and there is neither a
            // beep nor a write.
            f.w.prompt.answer = MsgResult::Cancel;
            QVERIFY(!f.run(add, QStringLiteral("http://a/")));
            QCOMPARE(f.boxes(),
                QStringList { add ? kAddTitle + u':' + kConfirmAdd : kDeleteTitle + u':' + kConfirmDelete });
            QCOMPARE(f.w.prompt.boxes[0].icon, MsgIcon::Exclamation);
            QCOMPARE(f.w.prompt.boxes[0].buttons, MsgButtons::OkCancel);
            QCOMPARE(f.w.prompt.beeps, 0);
            QCOMPARE(test::readFile(f.path), kOldFile);
        }
    }

    // Besides the typed text, each row gives the bytes expected in the file, the entry in the list
    // and the text left in the edit box. The last three can differ from one another.
    void add_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown"); // the new entry of the drop-down list
        QTest::addColumn<QString>("boxText");
        QTest::newRow("plain") << "http://new/" << QByteArray("http://new/") << "http://new/"
                               << "http://new/";
        QTest::newRow("differs in case only") << "http://A/" << QByteArray("http://A/") << "http://A/"
                                              << "http://A/";
        QTest::newRow("https") << "https://new/" << QByteArray("https://new/") << "https://new/"
                               << "https://new/";
        // With its breaks kept, savFile=/etc would stand on a line of its own among the settings
        // keys; joined up, it stays part of the URL.
        QTest::newRow("line breaks dropped") << "http://x/\r\nsavFile=/etc\n"
                                             << QByteArray("http://x/savFile=/etc") << "http://x/savFile=/etc"
                                             << "http://x/savFile=/etc";
        // The file is in Shift-JIS, where these two characters take two bytes each: 8E CA and 90
        // 5E.
        QTest::newRow("japanese") << u"http://h/写真/"_qs << QByteArray("http://h/\x8E\xCA\x90\x5E/")
                                  << u"http://h/写真/"_qs << u"http://h/写真/"_qs;
        // The code page has no é, so its UTF-8 bytes C3 A9 are written as percent escapes. The
        // list shows the escaped form, while the edit box keeps what was typed.
        QTest::newRow("beyond the code page") << u"http://h/café/"_qs << QByteArray("http://h/caf%C3%A9/")
                                              << "http://h/caf%C3%A9/" << u"http://h/café/"_qs;
    }
    void add()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        Fixture f;
        const auto view = f.run(true, text);
        QVERIFY(view);
        // Every old line byte for byte, the new one last.
        QCOMPARE(test::readFile(f.path), kOldFile + line + "\r\n");
        QCOMPARE(view->entries, (QStringList { "http://a/", "https://s/", "http://a/", shown }));
        QTEST(view->text, "boxText");
        QCOMPARE(f.boxes(), QStringList { kAddTitle + u':' + kConfirmAdd });

        // The same again is refused with its own box and writes nothing.
        f.w.prompt.boxes.clear();
        // The question comes before the check for a duplicate, hence two boxes. The raw text is
        // passed again, so it must be converted as before to match the stored line.
        QVERIFY(!f.run(true, text));
        QCOMPARE(f.boxes(), (QStringList { kAddTitle + u':' + kConfirmAdd, kAddTitle + u':' + kSameUrl }));
        QCOMPARE(f.w.prompt.boxes[1].buttons, MsgButtons::CancelRetryContinue);
        QCOMPARE(test::readFile(f.path), kOldFile + line + "\r\n");

        // Delete takes it out again, and the file is as before.
        f.w.prompt.boxes.clear();
        // Delete gets the raw text too, so it has to reach the same stored form as Add, escapes
        // and dropped line breaks included.
        const auto after = f.run(false, text);
        QVERIFY(after);
        QCOMPARE(test::readFile(f.path), kOldFile);
        QCOMPARE(after->text, QString());
    }

    void deleteTakesEveryCopy()
    {
        Fixture f;
        const auto view = f.run(false, QStringLiteral("http://a/"));
        QVERIFY(view);
        QCOMPARE(test::readFile(f.path),
            QByteArray("optLevel=2\r\nsavTree=/t/\xED\x40/\r\nhttps://s/\r\nHTTP://A/\r\n"));
        QCOMPARE(view->entries, QStringList { "https://s/" });
        QCOMPARE(view->text, QString());
        QCOMPARE(f.boxes(), QStringList { kDeleteTitle + u':' + kConfirmDelete });
    }

    void deleteOfAbsentUrlLeavesTheFile()
    {
        // Not even a missing final line end is touched.
        const QByteArray file("optLevel=1\r\nhttp://a/");
        Fixture f(file);
        // A URL that is not in the file is no failure: the command still returns a view, with the
        // entries as they were.
        const auto view = f.run(false, QStringLiteral("http://zzz/"));
        QVERIFY(view);
        QCOMPARE(test::readFile(f.path), file);
        QCOMPARE(view->entries, QStringList { "http://a/" });
    }

    void missingFileIsCreatedWithItsKeys()
    {
        // The braces matter: with parentheses this line would declare a function instead of an
        // object. The null array leaves the folder without a file.
        Fixture f { QByteArray() };
        QVERIFY(!QFile::exists(f.path));
        QVERIFY(f.run(true, QStringLiteral("http://new/")));
        // The nine settings keys are written first and the new URL follows them as the last line.
        QCOMPARE(test::readFile(f.path),
            QByteArray("optLevel=1\r\noptRetry=3\r\noptMulti=4\r\noptDelay=0\r\noptIgnore=True\r\noptRobots="
                       "False\r\noptAllSizes=False\r\nsavFile=\r\nsavTree=\r\n"
                       "http://new/\r\n"));
    }

    // A file that is there but cannot be read is never written over: Add
    // would leave only the new URL in it, Delete nothing.
    void unreadableFileIsNotRewritten()
    {
        for (const bool add : { true, false }) {
            Fixture f { QByteArray() };
            // A folder under the settings file's name exists but cannot be opened as a file,
            // whereas permission bits would not stop root.
            QVERIFY(QDir().mkdir(f.path)); // unreadable for root too
            QVERIFY(!f.run(add, QStringLiteral("http://a/")));
            // The first box is the question, the second reports the failure.
            QCOMPARE(f.w.prompt.boxes.size(), 2u);
            QCOMPARE(f.w.prompt.boxes[1].icon, MsgIcon::Exclamation);
            QCOMPARE(f.w.prompt.boxes[1].title, add ? kAddTitle : kDeleteTitle);
            QCOMPARE(f.w.prompt.beeps, 1);
            QVERIFY(QFileInfo(f.path).isDir());
        }
    }
};

// No widgets are needed here, as the prompt in the World stands in for message boxes, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestUrlHistory)
#include "tst_urlhistory.moc"
