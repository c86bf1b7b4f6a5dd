/*
 * Exercises what the program does with its saved window placement, its saved settings and its
 * running page reads when it starts and closes. The placement cases go through a fake key-value
 * store: writePlacement fills it and readPlacement reads it back, so both must agree on keys and
 * number format. The settings and close cases build a test::World, put it in a used state, make
 * one call on its house, then look for the effects in the world's fields and fakes. Each case
 * makes its own store or world, so none depends on another having run.
 */
#include "app/startup.h"
#include "base/settings.h"
#include "base/vocab.h"
#include "fakes.h"
#include "platform/codepage.h"

#include <QtTest>

using namespace qb;

using Stored = QMap<QString, QString>;

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placementRead_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QList<double>>("placement");
        // The defaults, in the order left, top, width, height, which readPlacement gives for keys
        // that are absent.
        QTest::newRow("nothing stored") << Stored {} << QList<double> { 1000, 1000, 10500, 6945 };
        // A negative left is a valid place and is kept; the fraction in 4500.5 survives too.
        QTest::newRow("stored") << Stored { { "MainLeft", "-600" }, { "MainTop", "15" },
            { "MainWidth", "9000" }, { "MainHeight", "4500.5" } }
                                << QList<double> { -600, 15, 9000, 4500.5 };
        // Each bad value falls back to its own default. "nan" needs care because a plain
        // conversion to double accepts it, and "12x" must not be read as 12.
        QTest::newRow("not numbers") << Stored { { "MainLeft", "abc" }, { "MainTop", "" },
            { "MainWidth", "nan" }, { "MainHeight", "12x" } }
                                     << QList<double> { 1000, 1000, 10500, 6945 };
        // Sizes are clamped to a million in either direction, so -1e300 becomes -1e6 and not the
        // default height. Left and top are absent and stay at 1000.
        QTest::newRow("absurd sizes held off") << Stored { { "MainWidth", "1e300" },
            { "MainHeight", "-1e300" } } << QList<double> { 1000, 1000, 1e6, -1e6 };
    }
    void placementRead()
    {
        // The alias matters here: QFETCH is a macro, and the comma in QMap<QString, QString> would
        // split its argument.
        QFETCH(Stored, stored);
        test::FakeStore store;
        store.values = stored;
        const Placement p = readPlacement(store);
        QTEST((QList<double> { p.left, p.top, p.width, p.height }), "placement");
    }

    void placementRoundTrip()
    {
        test::FakeStore store;
        writePlacement(store, { 1234, 567, 8000, 5000.25 }, false);
        // A whole number is stored without a decimal part.
        QCOMPARE(store.values.value("MainLeft"), QStringLiteral("1234"));
        QCOMPARE(store.values.value("ViewMode"), QStringLiteral("3"));
        const Placement p = readPlacement(store);
        QCOMPARE((QList<double> { p.left, p.top, p.width, p.height }),
            (QList<double> { 1234, 567, 8000, 5000.25 }));
    }

    void minimisedKeepsOld()
    {
        test::FakeStore store;
        writePlacement(store, { 100, 200, 9000, 6000 }, false);
        // With the key gone, its return below can only come from the second write.
        store.values.remove("ViewMode");
        // Windows parks a minimised window near -32000, so saving this position would bring the
        // window back off screen. The flag makes writePlacement leave the four stored numbers
        // alone.
        writePlacement(store, { -32000, -32000, 2000, 500 }, true);
        const Placement p = readPlacement(store);
        QCOMPARE(
            (QList<double> { p.left, p.top, p.width, p.height }), (QList<double> { 100, 200, 9000, 6000 }));
        QCOMPARE(store.values.value("ViewMode"), QStringLiteral("3"));
    }

    void loadStep()
    {
        QCOMPARE(cp932::encode(u"\u30DA"), QByteArray("\x83\x79")); // the real code page, not a stand-in
        QTemporaryDir dir;
        const QString path = dir.filePath(settings::kFileName);
        {
            // The inner scope closes the file, which flushes it to disk before loadMainState reads
            // it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("http://first/\r\noptLevel=2\r\noptIgnore=True\r\nsavFile=/store\r\nsavTree=/trees\r\n"
                    "HTTP://caps/\r\nhttp://second/\r\n");
        }
        test::World w;
        w.s.str.settingsPath = path;
        // Every bit but one is set, the reverse of what is expected afterwards, so the load must
        // both clear the others and turn this one on.
        w.s.stateFlags = 0xFFFF & ~flag::ignoreOtherSites;
        // The count comes first because growLinkTable sizes the table from it; 3 gives slots 0 to
        // 3, so links[1] below exists.
        w.s.table.count = 3;
        growLinkTable(w.s.table);
        w.s.table.links[1].ticked = 1;
        w.s.str.linkFilePath = QStringLiteral("/x.nod");
        w.addRow(QStringLiteral("http://a/"), QStringLiteral("a"));
        w.urlTimer.setInterval(10);
        w.urlTimer.setEnabled(true);

        const QStringList history = loadMainState(w.house);

        QCOMPARE(history, (QStringList { "http://first/", "http://second/" }));
        QCOMPARE(w.list.rowCount(), 0);
        QVERIFY(!w.urlTimer.isEnabled() && w.urlTimer.interval() == 0);
        QVERIFY(!w.fileTimer.isEnabled() && w.fileTimer.interval() == 0);
        QVERIFY(!w.commands.isEnabled(Command::FileSave));
        QVERIFY(!w.commands.isEnabled(Command::FileAdd));
        QVERIFY(!w.commands.isEnabled(Command::FileBegin));
        QVERIFY(w.commands.isEnabled(Command::ViewStop));
        QVERIFY(w.commands.isEnabled(Command::ViewNew));
        QCOMPARE(w.s.opt.level, 2);
        QCOMPARE(w.s.opt.retry, 3); // from the world, absent in the file
        QCOMPARE(w.s.str.storeFolder, QStringLiteral("/store"));
        QCOMPARE(w.s.str.treeFolder, QStringLiteral("/trees"));
        QCOMPARE(w.status.text(panel::Folder), QStringLiteral(u"格納フォルダ： /store"));
        QCOMPARE(int(w.s.stateFlags), int(flag::ignoreOtherSites));
        QCOMPARE(w.s.table.count, 0);
        // An emptied table still holds slot 0, with a count of 0.
        QCOMPARE(w.s.table.links.size(), std::size_t(1));
        QCOMPARE(w.s.table.links[0].ticked, 0);
        QVERIFY(w.s.str.linkFilePath.isEmpty());
    }

    void closeCancelsReads_data()
    {
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("link");
        QTest::addColumn<std::vector<PageRead>>("cancels");
        QTest::newRow("idle") << false << false << std::vector<PageRead> {};
        QTest::newRow("start page") << true << false << std::vector<PageRead> { PageRead::Start };
        // The whole vector is compared, so the order counts: the start page is cancelled before
        // the link.
        QTest::newRow("both") << true << true << std::vector<PageRead> { PageRead::Start, PageRead::Link };
    }
    void closeCancelsReads()
    {
        QFETCH(bool, start);
        QFETCH(bool, link);
        test::World w;
        w.placeWalk([&](crawler::WalkPoint& at) {
            at.startRead = start;
            at.linkRead = link;
        });
        cancelReadsForClose(w.house);
        QTEST(w.fetcher.cancels, "cancels");
    }

    void splash()
    {
        Shared s;
        // All bits are set beforehand, so a zero afterwards shows that splashLoad cleared them.
        s.stateFlags = 0xFFFF;
        splashLoad(s);
        QCOMPARE(int(s.stateFlags), 0);
        // The closing slash lets a file name be appended directly.
        QVERIFY(s.str.tempFolder.endsWith(u'/'));
        QVERIFY(QFileInfo(s.str.tempFolder).isDir());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
