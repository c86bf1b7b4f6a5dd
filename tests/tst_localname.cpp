#include "collector/localname.h"
#include "collector/samename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;
using namespace qb::collector;
using namespace Qt::StringLiterals;

class TestLocalName : public QObject {
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
    void readableNames_data();
    void readableNames();
    void longQueriesStayApart();
    void earlierSpelling();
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
    row("letter case kept, escapes decoded", QString(), H + "/A%20b/X.JPG", "h.example/A b/X.JPG");
    row("query with slash", QString(), H + "/cgi?f=a/b.jpg", "h.example/cgi_f=a%2Fb.jpg.jpg");
    row("doubled slash", QString(), H + "/a//b.jpg", "h.example/a//b.jpg");
    row("ends in slash", QString(), H + "/dir/", "h.example/dir/");
    row("line breaks dropped", QString(), H + "/a\r\n/b.jpg", "h.example/a/b.jpg");
    row("dots inside names kept", QString(), H + "/a..b/...c/d..", "h.example/a..b/...c/d..");
    row("levels of spaces kept", QString(), H + "/a/ /%20%20/b.jpg", "h.example/a/ /  /b.jpg");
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

    // With or without a closing slash, the folder must give the same path, with exactly one slash
    // in between.
    for (const QString& folder : { QStringLiteral("/store/files"), QStringLiteral("/store/files/") }) {
        Shared s;
        s.str.siteBase = siteBase;
        s.str.storeFolder = folder;
        const QString path = localPathOf(s, url);
        QCOMPARE(path, QStringLiteral("/store/files/") + relative);
        const QString clean = QDir::cleanPath(path);
        // cleanPath drops the closing slash, so an empty relative part gives the folder itself.
        // The slash in the prefix keeps a neighbour such as /store/files2 from matching.
        QVERIFY2(clean == QLatin1String("/store/files") || clean.startsWith(QLatin1String("/store/files/")),
            qPrintable(clean));
    }
}

// Escapes decode into the name a person reads, unless the character would be a
// separator, a "%", a control character or part of a broken sequence.
void TestLocalName::readableNames_data()
{
    QTest::addColumn<QString>("path"); // after the host
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name"); // below the host's folder
    const auto row = [](const char* path, const char* type, const QString& name) {
        QTest::newRow(path) << QString::fromUtf8(path) << QString::fromLatin1(type) << name;
    };
    row("/%E6%A1%9C.jpg", "jpg", u"桜.jpg"_qs);
    row("/紅葉.jpg", "jpg", u"紅葉.jpg"_qs); // the same spelling as a raw name
    row("/%e5%86%99%e7%9c%9f/a.jpg", "jpg", u"写真/a.jpg"_qs); // folders too, either case of hex
    row("/%41%20b.jpg", "jpg", u"A b.jpg"_qs);
    row("/%E6%A1%9C%FF.jpg", "jpg", u"桜%FF.jpg"_qs); // the broken byte alone stays
    row("/a%2Fb.jpg", "jpg", u"a%2Fb.jpg"_qs);
    row("/a%5cb.jpg", "jpg", u"a%5cb.jpg"_qs);
    row("/%2E%2E%2Fpasswd", "jpg", u"..%2Fpasswd"_qs);
    row("/a%00b%0A%7F%C2%85.jpg", "jpg", u"a%00b%0A%7F%C2%85.jpg"_qs);
    row("/%E6%A1.jpg", "jpg", u"%E6%A1.jpg"_qs); // cut short
    row("/%C0%AF.jpg", "jpg", u"%C0%AF.jpg"_qs); // an overlong "/"
    row("/%ED%A0%80.jpg", "jpg", u"%ED%A0%80.jpg"_qs); // a surrogate
    row("/100%25.jpg", "jpg", u"100%25.jpg"_qs);
    row("/100%.jpg", "jpg", u"100%.jpg"_qs); // not an escape: kept, and apart from 100%25
    row("/%2.jpg", "jpg", u"%2.jpg"_qs);
    // A query is folded into the name, the fragment dropped.
    row("/img.php?id=5", "jpg", u"img.php_id=5.jpg"_qs);
    row("/photo.jpg?ver=2", "jpg", u"photo_ver=2.jpg"_qs);
    row("/photo.JPEG?ver=2", "gif", u"photo_ver=2.JPEG"_qs); // its own extension wins
    row("/arc/c.gz?v=2", "jpg", u"arc/c_v=2.gz"_qs); // any extension of a file's own
    row("/thumb/123?s=l", "jpg", u"thumb/123_s=l.jpg"_qs);
    row("/show.ASPX?id=1.5", "png", u"show.ASPX_id=1.5.png"_qs); // a program's extension is not the file's
    row("/a.jpg#top", "jpg", u"a.jpg"_qs);
    row("/img.php?id=5#top", "jpg", u"img.php_id=5.jpg"_qs);
    row("/img.php?p=a/b\\c", "png", u"img.php_p=a%2Fb%5Cc.png"_qs);
    row("/img.php?q=%E6%A1%9C&r=%2F", "jpg", u"img.php_q=桜&r=%2F.jpg"_qs);
    row("/view.php?id=3", "other", u"view.php_id=3"_qs);
    row("/dir/?id=3", "jpg", u"dir/_id=3.jpg"_qs);
    row("/a.jpg?", "jpg", u"a_.jpg"_qs);
}

void TestLocalName::readableNames()
{
    QFETCH(QString, path);
    QFETCH(QString, type);
    QFETCH(QString, name);
    Shared s;
    s.str.storeFolder = QStringLiteral("/store");
    s.fileType = type;
    QCOMPARE(localPathOf(s, QStringLiteral("http://h.example") + path),
        QStringLiteral("/store/h.example/") + name);
}

// A long query gives a name a file system takes, and one of its own.
void TestLocalName::longQueriesStayApart()
{
    Shared s;
    s.str.storeFolder = QStringLiteral("/store");
    const QString q = QStringLiteral("http://h.example/img.php?x=") + QString(300, u'桜');
    const QString a = localPathOf(s, q + QStringLiteral("a"));
    const QString b = localPathOf(s, q + QStringLiteral("b"));
    QVERIFY(a != b);
    for (const QString& p : { a, b }) {
        const QString name = p.mid(p.lastIndexOf(u'/') + 1);
        QVERIFY2(name.toUtf8().size() <= 200, qPrintable(name));
        QVERIFY(name.startsWith(u"img.php_x=桜"_qs));
        QVERIFY(name.endsWith(QLatin1String(".jpg")));
    }
}

// The name earlier versions gave: escapes, the query and the fragment as written.
void TestLocalName::earlierSpelling()
{
    Shared s;
    s.str.storeFolder = QStringLiteral("/store");
    const QString url = QStringLiteral("http://h.example/%E6%A1%9C.jpg");
    QCOMPARE(localPathOf(s, url), u"/store/h.example/桜.jpg"_qs);
    QCOMPARE(escapedPathOf(s, url), QStringLiteral("/store/h.example/%E6%A1%9C.jpg"));
    QCOMPARE(escapedPathOf(s, url + QStringLiteral("?a=1/2#f")),
        QStringLiteral("/store/h.example/%E6%A1%9C.jpg?a=1/2#f"));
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
    // Only the folders are made; the file itself is not.
    QVERIFY(!QFileInfo::exists(tmp.path() + "/store/h.example/a/b/c.jpg"));

    // A plain file in the way of a level is no folder; the walk passes over it quietly.
    QFile blocker(tmp.path() + "/store/h.example/x");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The full path comes back although its folders could not be made, so a returned path does not
    // prove that the folder exists.
    QCOMPARE(makeLocalPath(s, "http://h.example/x/y/z.jpg"), tmp.path() + "/store/h.example/x/y/z.jpg");
    QVERIFY(QFileInfo(tmp.path() + "/store/h.example/x").isFile());
    QVERIFY(!QFileInfo::exists(tmp.path() + "/store/h.example/x/y"));

    // Traversal makes nothing outside the storage folder.
    makeLocalPath(s, "http://h.example/../../../../outside/f.jpg");
    // This is where the folder would be if one ".." led out of "store". The next line shows that
    // it was made inside instead.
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
