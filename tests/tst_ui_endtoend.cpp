// The whole way through the real main window, offscreen, against the loopback
// server: a URL typed into the URL box and Enter, the page's files in the list,
// "格納開始" on the toolbar, and the files on disk byte for byte, the rows'
// icons following.

#include "base/vocab.h"
#include "collector/progress.h"
#include "crawler/walkpoint.h"
#include "mainwindowfixture.h"
#include "platform/ui/icons.h"
#include "testserver.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace qb;

namespace {

// The same seed and size give the same bytes, so a stored file can be compared with what was
// served. The i >> 8 term keeps one 256-byte block from equalling the next: with seed 1, byte 0 is
// 7 and byte 256 is (7936 + 7 + 1) & 0xFF = 8.
QByteArray binary(int seed, int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return b;
}

// Every file below folder, by its name.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    // Keyed by bare name, so two files of one name in different folders would leave a single
    // entry. A file that cannot be opened is left out.
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.insert(it.fileName(), f.readAll());
    }
    return out;
}

} // namespace

class TstUiEndToEnd : public QObject {
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at separate test locations, away from the user's own
    // settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void typedUrlToStoredFiles();
};

void TstUiEndToEnd::typedUrlToStoredFiles()
{
    const QByteArray a = binary(1, 70000); // several socket reads
    const QByteArray b = binary(2, 3);
    test::TestServer server;
    QVERIFY(server.listen());
    server.route("/site/index.html",
        test::TestServer::ok(
            "<html><head><title>Site</title></head><body>\r\n"
            "<a href=\"a.jpg\">A</a> <a href=\"pics/b.jpg\"><img src=\"t.gif\" alt=\"B\"></a>\r\n"
            "<a href=\"page.html\">P</a></body></html>\r\n"));
    test::TestServer::Reply slowA = test::TestServer::ok(a, "image/jpeg");
    slowA.splitAt = { 100, 30000, 60000 };
    server.route("/site/a.jpg", slowA);
    server.route("/site/pics/b.jpg", test::TestServer::ok(b, "image/jpeg"));

    QTemporaryDir store;
    QVERIFY(store.isValid());
    // The folder and the server are declared before the window's fixture and so are destroyed
    // after it.
    test::Fixture f({ "optLevel=1", "optRetry=3", "optMulti=4", "optIgnore=False",
        "savFile=" + store.path() + "/", "savTree=" });
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    auto* list = f.child<QTreeWidget>("lstView");
    QVERIFY(list);

    // Every icon each row shows, in order, from the list widget itself.
    QMap<QString, QStringList> icons; // row URL -> icon keys
    // Keyed by URL, so a row that moves keeps its history. A key equal to the last one is skipped:
    // Travelling, Travelling, Stored leaves two entries.
    const auto record = [&](int row) {
        const QTreeWidgetItem* it = list->topLevelItem(row);
        const QString key = it->data(0, Qt::UserRole).toString();
        QStringList& seen = icons[it->text(1)];
        if (seen.isEmpty() || seen.last() != key)
            seen << key;
    };
    // Listening to the model catches brief icons that polling the widget could miss.
    connect(list->model(), &QAbstractItemModel::dataChanged, this,
        [&](const QModelIndex& from, const QModelIndex& to) {
            for (int r = from.row(); r <= to.row(); ++r)
                record(r);
        });

    auto* box = f.child<QComboBox>("cmbURL");
    QVERIFY(box && box->lineEdit());
    box->setFocus();
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), server.url(QStringLiteral("/site/index.html")));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);

    const QString aUrl = server.url(QStringLiteral("/site/a.jpg"));
    const QString bUrl = server.url(QStringLiteral("/site/pics/b.jpg"));
    QTRY_COMPARE(list->topLevelItemCount(), 2);
    // Rows can be there before the start page's step has ended, so the row count alone is not
    // enough to go on.
    QTRY_VERIFY(!crawler::walkPoint(f.w->house().crawler).startRead);
    QStringList urls;
    // Inserting a row emits no dataChanged, so each row's present icon is recorded by hand.
    for (int r = 0; r < 2; ++r) {
        urls << list->topLevelItem(r)->text(1);
        record(r);
    }
    urls.sort();
    QCOMPARE(urls, (QStringList { aUrl, bUrl }));
    // Neither an icon nor the disk may show a stored file yet, so what is found later comes from
    // the button.
    for (const QString& u : urls)
        QVERIFY2(!icons[u].contains(icons::keyOf(RowIcon::Stored)), qPrintable(icons[u].join(u',')));
    QVERIFY(filesBelow(store.path()).isEmpty());

    auto* begin = f.child<QToolButton>("btnFileBegin");
    QVERIFY(begin && begin->isEnabled());
    QTest::mouseClick(begin, Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(icons[aUrl].endsWith(icons::keyOf(RowIcon::Stored))
            && icons[bUrl].endsWith(icons::keyOf(RowIcon::Stored)),
        10000);
    // The disk is read only once no transfer is busy.
    QTRY_VERIFY(!collector::anyTransferBusy(f.w->house().collector));
    // The slow file was seen travelling before it landed.
    QVERIFY2(icons[aUrl].contains(icons::keyOf(RowIcon::Travelling)), qPrintable(icons[aUrl].join(u',')));
    // indexOf gives -1 for a missing key, which would pass this comparison; the check above rules
    // that out.
    QVERIFY(icons[aUrl].indexOf(icons::keyOf(RowIcon::Travelling))
        < icons[aUrl].lastIndexOf(icons::keyOf(RowIcon::Stored)));

    const QMap<QString, QByteArray> stored = filesBelow(store.path());
    // QMap keys come sorted, so the order of arrival does not matter, while a leftover extra file
    // would fail here.
    QCOMPARE(stored.keys(), (QStringList { "a.jpg", "b.jpg" }));
    QVERIFY(stored.value("a.jpg") == a);
    QVERIFY(stored.value("b.jpg") == b);
    // One hit each: no file was requested twice.
    QCOMPARE(server.hits("/site/a.jpg"), 1);
    QCOMPARE(server.hits("/site/pics/b.jpg"), 1);
}

QTEST_MAIN(TstUiEndToEnd)
#include "tst_ui_endtoend.moc"
