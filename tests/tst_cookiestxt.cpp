// The cookies.txt reader and writer: which lines are taken and what they
// become, which are refused and why, and that what is written reads back.

#include "base/cookiestxt.h"

#include <QtTest>

using namespace qb;

namespace {

// A fixed clock handed to both read() and write(), so the expiry cases do not depend on the day
// the test runs: 1600000000 lies before it and counts as expired, 1800000000 lies after it and is
// kept.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// A cookie as one comparable line: domain, path, secure, httpOnly, expiry, name=value.
QString shown(const QNetworkCookie& c)
{
    // One arg() call with all seven strings fills the places in a single pass. Chained calls would
    // search the text already filled in, so a name or value holding "%1" would be changed.
    return QStringLiteral("%1 %2 %3 %4 %5 %6=%7")
        .arg(c.domain(), c.path(), c.isSecure() ? QStringLiteral("S") : QStringLiteral("-"),
            c.isHttpOnly() ? QStringLiteral("H") : QStringLiteral("-"),
            c.isSessionCookie() ? QStringLiteral("session")
                                : QString::number(c.expirationDate().toSecsSinceEpoch()),
            QString::fromLatin1(c.name()), QString::fromLatin1(c.value()));
}

} // namespace

// Qt Test runs line() once for each row of line_data(), pairing them by the "_data" suffix; the
// other slots run once and build their own input.
class TestCookiesTxt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void line_data();
    void line();
    void wholeFile();
    void writtenReadsBack();
    void complaint();
};

// Each row is one line of a file with the cookie and the complaint expected from it. No row
// expects both, and both empty means the line is dropped silently. The column names must match the
// QFETCH names in line().
void TestCookiesTxt::line_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("cookie"); // empty: none taken
    QTest::addColumn<QString>("why"); // empty: no bad line

    // Taken.
    QTest::newRow("host only") << QByteArray("example.jp\tFALSE\t/\tFALSE\t0\tsid\tabc")
                               << "example.jp / - - session sid=abc"
                               << "";
    QTest::newRow("sub-domains") << QByteArray(".example.jp\tTRUE\t/a\tTRUE\t1800000000\tk\tv")
                                 << ".example.jp /a S - 1800000000 k=v"
                                 << "";
    // The second field alone says whether sub-domains are included. FALSE takes the leading dot
    // off, and the next row shows TRUE putting one on and the host being lower-cased.
    QTest::newRow("flag decides, not the dot")
        << QByteArray(".example.jp\tFALSE\t/\tFALSE\t0\tk\tv") << "example.jp / - - session k=v"
        << "";
    QTest::newRow("dot added for TRUE")
        << QByteArray("Example.JP\tTRUE\t/\tFALSE\t0\tk\tv") << ".example.jp / - - session k=v"
        << "";
    // The one kind of line that starts with "#" and is still no comment: the prefix is taken off
    // the domain and becomes the H flag.
    QTest::newRow("HttpOnly prefix") << QByteArray("#HttpOnly_example.jp\tFALSE\t/\tFALSE\t0\tk\tv")
                                     << "example.jp / - H session k=v"
                                     << "";
    // Six fields are enough, the value then being empty; eight are refused, as "tab in the value"
    // below shows.
    QTest::newRow("no value field") << QByteArray("example.jp\tFALSE\t/\tFALSE\t0\tk")
                                    << "example.jp / - - session k="
                                    << "";
    // Only a CR at the very end is dropped as part of the line ending. One inside the value is
    // refused, see "value with CR".
    QTest::newRow("CR LF") << QByteArray("example.jp\tFALSE\t/\tFALSE\t0\tk\tv\r")
                           << "example.jp / - - session k=v"
                           << "";
    QTest::newRow("lower-case flags")
        << QByteArray("example.jp\ttrue\t/\tfalse\t0\tk\tv") << ".example.jp / - - session k=v"
        << "";
    QTest::newRow("fractional expiry")
        << QByteArray("example.jp\tFALSE\t/\tFALSE\t1800000000.25\tk\tv") << "example.jp / - - 1800000000 k=v"
        << "";
    QTest::newRow("value with spaces and =")
        << QByteArray("example.jp\tFALSE\t/\tFALSE\t0\tk\ta b=c") << "example.jp / - - session k=a b=c"
        << "";
    QTest::newRow("address") << QByteArray("127.0.0.1\tFALSE\t/\tFALSE\t0\tk\tv")
                             << "127.0.0.1 / - - session k=v"
                             << "";
    // Passed over without a word.
    QTest::newRow("comment") << QByteArray("# Netscape HTTP Cookie File") << ""
                             << "";
    QTest::newRow("blank") << QByteArray("   ") << ""
                           << "";
    // Gives neither a cookie nor a complaint; wholeFile() checks that such a line is counted in
    // expired.
    QTest::newRow("expired") << QByteArray("example.jp\tFALSE\t/\tFALSE\t1600000000\tk\tv") << ""
                             << "";
    // Refused.
    QTest::newRow("spaces for tabs") << QByteArray("example.jp FALSE / FALSE 0 k v") << ""
                                     << u"タブで区切った 7 つの項目ではありません"_qs;
    QTest::newRow("tab in the value") << QByteArray("example.jp\tFALSE\t/\tFALSE\t0\tk\tv\tw") << ""
                                      << u"タブで区切った 7 つの項目ではありません"_qs;
    QTest::newRow("empty domain") << QByteArray("\tFALSE\t/\tFALSE\t0\tk\tv") << ""
                                  << u"ドメインが正しくありません"_qs;
    QTest::newRow("dots only") << QByteArray("..\tTRUE\t/\tFALSE\t0\tk\tv") << ""
                               << u"ドメインが正しくありません"_qs;
    QTest::newRow("domain beyond ASCII")
        << QByteArray("\xe4\xbe\x8b.jp\tFALSE\t/\tFALSE\t0\tk\tv") << "" << u"ドメインが正しくありません"_qs;
    QTest::newRow("flag not a truth") << QByteArray("example.jp\tYES\t/\tFALSE\t0\tk\tv") << ""
                                      << u"TRUE か FALSE のはずの項目が違います"_qs;
    QTest::newRow("secure not a truth")
        << QByteArray("example.jp\tFALSE\t/\t1\t0\tk\tv") << "" << u"TRUE か FALSE のはずの項目が違います"_qs;
    QTest::newRow("relative path") << QByteArray("example.jp\tFALSE\ta\tFALSE\t0\tk\tv") << ""
                                   << u"パスが / で始まっていません"_qs;
    QTest::newRow("expiry a word") << QByteArray("example.jp\tFALSE\t/\tFALSE\tnever\tk\tv") << ""
                                   << u"有効期限が数字ではありません"_qs;
    // Twenty digits, above even the unsigned 64-bit maximum of about 1.8e19, so the number must be
    // refused and not wrapped or clamped into some other date.
    QTest::newRow("expiry past 64 bits")
        << QByteArray("example.jp\tFALSE\t/\tFALSE\t99999999999999999999\tk\tv") << ""
        << u"有効期限が数字ではありません"_qs;
    QTest::newRow("no name") << QByteArray("example.jp\tFALSE\t/\tFALSE\t0\t\tv") << ""
                             << u"名前が正しくありません"_qs;
    QTest::newRow("name with =") << QByteArray("example.jp\tFALSE\t/\tFALSE\t0\ta=b\tv") << ""
                                 << u"名前が正しくありません"_qs;
    // A ";" or a control character would add to the Cookie header.
    QTest::newRow("value with ;") << QByteArray("example.jp\tFALSE\t/\tFALSE\t0\tk\tv; admin=1") << ""
                                  << u"値に使えない文字があります"_qs;
    // The NUL is appended separately because QByteArray built from a literal ends at the first
    // NUL. Written inside the literal, the row would shrink to the value "v" and test an ordinary
    // cookie.
    QTest::newRow("value with NUL") << (QByteArray("example.jp\tFALSE\t/\tFALSE\t0\tk\tv") + '\0' + "w") << ""
                                    << u"値に使えない文字があります"_qs;
    QTest::newRow("value with CR") << QByteArray("example.jp\tFALSE\t/\tFALSE\t0\tk\tv\rSet: x") << ""
                                   << u"値に使えない文字があります"_qs;
}

void TestCookiesTxt::line()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, cookie);
    QFETCH(QString, why);
    const cookiestxt::Contents c = cookiestxt::read(text, kNow);
    // QCOMPARE leaves the function when it fails, so checking the size first keeps front() from
    // being called on an empty list. The same holds for bad below.
    QCOMPARE(c.cookies.size(), cookie.isEmpty() ? 0 : 1);
    if (!cookie.isEmpty())
        QCOMPARE(shown(c.cookies.front()), cookie);
    QCOMPARE(c.bad.size(), why.isEmpty() ? 0 : 1);
    if (!why.isEmpty())
        QCOMPARE(c.bad.front(), (cookiestxt::BadLine { 1, why }));
}

// Bad lines cost only themselves, and are numbered as an editor counts.
void TestCookiesTxt::wholeFile()
{
    const QByteArray file = "\xEF\xBB\xBF# Netscape HTTP Cookie File\n"
                            "\n"
                            "a.jp\tFALSE\t/\tFALSE\t0\tone\t1\n"
                            "garbage\n"
                            "b.jp\tFALSE\t/\tFALSE\t1600000000\told\tx\n"
                            "b.jp\tFALSE\t/\tFALSE\t0\ttwo\t2\n"
                            "b.jp\tMAYBE\t/\tFALSE\t0\tthree\t3";
    const cookiestxt::Contents c = cookiestxt::read(file, kNow);
    QStringList names;
    for (const QNetworkCookie& k : c.cookies)
        names << QString::fromLatin1(k.name());
    QCOMPARE(names, (QStringList { u"one"_qs, u"two"_qs }));
    QCOMPARE(c.expired, 1);
    QCOMPARE(c.bad.size(), 2);
    // Comment and blank lines count too: "garbage" is the fourth line of the file though only the
    // second with content, and MAYBE is the seventh.
    QCOMPARE(c.bad[0].line, 4);
    QCOMPARE(c.bad[1].line, 7);
}

// Four cookies go in and two must come back, in their order: the expired one and the one that
// cannot be written as a line are left out without spoiling the rest.
void TestCookiesTxt::writtenReadsBack()
{
    QList<QNetworkCookie> in;
    // Has no expiry date, so it must come back as a session cookie.
    QNetworkCookie host("sid", "abc");
    host.setDomain(u"example.jp"_qs);
    host.setPath(u"/"_qs);
    in << host;
    // Sets everything the first cookie leaves out: leading dot, deeper path, both flags, an expiry
    // and a space in the value.
    QNetworkCookie wide("w", "1 2");
    wide.setDomain(u".example.jp"_qs);
    wide.setPath(u"/a/"_qs);
    wide.setSecure(true);
    wide.setHttpOnly(true);
    wide.setExpirationDate(QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC));
    in << wide;
    QNetworkCookie gone("gone", "x");
    gone.setDomain(u"example.jp"_qs);
    gone.setExpirationDate(QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC));
    in << gone;
    QNetworkCookie broken("tab", "a\tb"); // would split its line
    broken.setDomain(u"example.jp"_qs);
    in << broken;

    const QByteArray bytes = cookiestxt::write(in, kNow);
    QVERIFY(bytes.startsWith("# Netscape HTTP Cookie File\n"));
    const cookiestxt::Contents back = cookiestxt::read(bytes, kNow);
    // Had the tab cookie been written as it is, its line would have eight fields and turn up here
    // as bad.
    QVERIFY(back.bad.isEmpty());
    QStringList got;
    for (const QNetworkCookie& c : back.cookies)
        got << shown(c);
    QCOMPARE(got, (QStringList { shown(host), shown(wide) }));
}

// Of five bad lines the first three are spelled out and the rest only counted: 30 is named, 40 is
// not, and 5 - 3 leaves 2.
void TestCookiesTxt::complaint()
{
    QList<cookiestxt::BadLine> bad;
    // Line numbers 10 to 50 all end in 0, so the "5 行" looked for below can only come from the
    // total, not from a line number.
    for (int i = 1; i <= 5; ++i)
        bad << cookiestxt::BadLine { i * 10, u"why"_qs };
    const QString text = cookiestxt::complaint(u"/tmp/c.txt"_qs, bad);
    QVERIFY(text.contains(u"5 行"_qs));
    QVERIFY(text.contains(u"/tmp/c.txt"_qs));
    QVERIFY(text.contains(u"30 行目: why"_qs));
    QVERIFY(!text.contains(u"40 行目"_qs));
    QVERIFY(text.contains(u"ほか 2 行"_qs));
}

// Runs under QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCookiesTxt)
#include "tst_cookiestxt.moc"
