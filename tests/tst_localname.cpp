#include "collector/localname.h"
#include "collector/samename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;
using namespace qb::collector;

class TestLocalName : public QObject {
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
    void createsFolders();
    void numberedName_data();
    void numberedName();
};

void TestLocalName::mapping_data()
{
    QTest::addColumn<QString>("siteBase");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("relative"); // below the storage folder

    const QString H = QStringLiteral("http://h.example");
    const QString T = QStringLiteral("http://t.example");
    const QString pics = H + "/pics/";
    const auto row = [](const char* name, const QString& base, const QString& url, const QString& rel) {
        QTest::newRow(name) << base << url << rel;
    };
    // The documented examples.
    row("below base, one level", pics, H + "/pics/2001/a.jpg", "2001/a.jpg");
    row("below base, no level", pics, H + "/pics/a.jpg", "a.jpg");
    row("same host, outside base", pics, H + "/other/c.zip", "h.example/other/c.zip");
    row("other host", pics, T + "/img/x/b.gif", "t.example/img/x/b.gif");
    row("base matched ignoring case", H + "/PICS/", H + "/pics/a.jpg", "a.jpg");
    row("no base", QString(), H + "/pics/a.jpg", "h.example/pics/a.jpg");
    // Kept as written.
    row("letter case and escapes kept", QString(), H + "/A%20b/X.JPG", "h.example/A%20b/X.JPG");
    row("query with slash", QString(), H + "/cgi?f=a/b.jpg", "h.example/cgi?f=a/b.jpg");
    row("doubled slash", QString(), H + "/a//b.jpg", "h.example/a//b.jpg");
    row("ends in slash", QString(), H + "/dir/", "h.example/dir/");
    row("line breaks dropped", QString(), H + "/a\r\n/b.jpg", "h.example/a/b.jpg");
    row("dots inside names kept", QString(), H + "/a..b/...c/d..", "h.example/a..b/...c/d..");
    row("levels of spaces kept", QString(), H + "/a/ /%20%20/b.jpg", "h.example/a/ /%20%20/b.jpg");
    // Never above the storage folder.
    row("parent levels", QString(), H + "/../../../etc/passwd", "etc/passwd");
    row("parent below base", pics, H + "/pics/../../up.jpg", "up.jpg");
    row("current levels", QString(), H + "/./a/./b.jpg", "h.example/a/b.jpg");
    row("encoded parent", pics, H + "/pics/%2e%2E/%2E./.%2e/x.jpg", "x.jpg");
    row("parent with trailing dots and spaces", pics, H + "/pics/.../.. /.%2e%20/x.jpg", "x.jpg");
    row("current with trailing space", pics, H + "/pics/. /x.jpg", "x.jpg");
    row("parent as file name", pics, H + "/pics/a/..", "");
    row("host of dots", QString(), "http://../x.jpg", "x.jpg");
    // Without any "/" the whole text is the file name, dots or not.
    row("bare name", QString(), "a.jpg", "a.jpg");
    row("bare parent", QString(), "..", "");
    row("bare current", QString(), ".", "");
    row("bare encoded parent", QString(), "%2E%2e", "");
    row("bare parent with spaces", QString(), ".. ", "");
    row("NUL replaced", QString(), H + QStringLiteral("/a") + QChar(0) + "b/c" + QChar(0) + ".jpg",
        "h.example/a_b/c_.jpg");
#ifdef Q_OS_WIN
    row("backslash and colon replaced", QString(), "http://h:8080/a\\..\\..\\b/c:d.jpg",
        "h_8080/a_.._.._b/c_d.jpg");
#endif
}

void TestLocalName::mapping()
{
    QFETCH(QString, siteBase);
    QFETCH(QString, url);
    QFETCH(QString, relative);

    for (const QString& folder : { QStringLiteral("/store/files"), QStringLiteral("/store/files/") }) {
        Shared s;
        s.str.siteBase = siteBase;
        s.str.storeFolder = folder;
        const QString path = localPathOf(s, url);
        QCOMPARE(path, QStringLiteral("/store/files/") + relative);
        const QString clean = QDir::cleanPath(path);
        QVERIFY2(clean == QLatin1String("/store/files") || clean.startsWith(QLatin1String("/store/files/")),
            qPrintable(clean));
    }
}

void TestLocalName::createsFolders()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    Shared s;
    s.str.storeFolder = tmp.path() + "/store"; // missing: made first
    const QString url = QStringLiteral("http://h.example/a/b/c.jpg");

    QCOMPARE(localPathOf(s, url), tmp.path() + "/store/h.example/a/b/c.jpg");
    QVERIFY(!QFileInfo::exists(tmp.path() + "/store")); // the pure form touches nothing

    QCOMPARE(makeLocalPath(s, url), tmp.path() + "/store/h.example/a/b/c.jpg");
    QVERIFY(QFileInfo(tmp.path() + "/store/h.example/a/b").isDir());
    QVERIFY(!QFileInfo::exists(tmp.path() + "/store/h.example/a/b/c.jpg"));

    // A plain file in the way of a level is no folder; the walk passes over it quietly.
    QFile blocker(tmp.path() + "/store/h.example/x");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(makeLocalPath(s, "http://h.example/x/y/z.jpg"), tmp.path() + "/store/h.example/x/y/z.jpg");
    QVERIFY(QFileInfo(tmp.path() + "/store/h.example/x").isFile());
    QVERIFY(!QFileInfo::exists(tmp.path() + "/store/h.example/x/y"));

    // Traversal makes nothing outside the storage folder.
    makeLocalPath(s, "http://h.example/../../../../outside/f.jpg");
    QVERIFY(!QFileInfo::exists(tmp.path() + "/outside"));
    QVERIFY(QFileInfo(tmp.path() + "/store/outside").isDir());
}

void TestLocalName::numberedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("second");
    // The number goes before the last extension; a leading dot starts the name.
    QTest::newRow("extension") << "/s/a.jpg"
                               << "/s/a (2).jpg";
    QTest::newRow("two extensions") << "/s/a.tar.gz"
                                    << "/s/a.tar (2).gz";
    QTest::newRow("none") << "/s/README"
                          << "/s/README (2)";
    QTest::newRow("hidden") << "/s/.profile"
                            << "/s/.profile (2)";
    QTest::newRow("dot in a folder") << "/s.d/readme"
                                     << "/s.d/readme (2)";
}

void TestLocalName::numberedName()
{
    QFETCH(QString, name);
    QFETCH(QString, second);
    QCOMPARE(collector::numberedName(name, 1), name);
    QCOMPARE(collector::numberedName(name, 2), second);
}

QTEST_GUILESS_MAIN(TestLocalName)
#include "tst_localname.moc"
