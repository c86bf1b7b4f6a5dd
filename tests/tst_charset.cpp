#include "crawler/decode.h"
#include "fakes.h"
#include "files.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::crawler;

namespace {

// Byte literals may hold NULs; adjacent literals keep hex escapes apart.
template <std::size_t N> QByteArray B(const char (&s)[N])
{
    // N counts the literal's closing NUL, hence the minus one. B("ab\0cd") has five bytes, where a
    // plain char pointer would stop at two.
    return QByteArray(s, static_cast<qsizetype>(N - 1));
}

QByteArray bytes(int a, int b)
{
    QByteArray out;
    out.append(static_cast<char>(a)).append(static_cast<char>(b));
    return out;
}

} // namespace

Q_DECLARE_METATYPE(qb::crawler::PageEncoding)

class TestCharset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("sjis");
        // Rows and cells count from 0, so JIS 30 21 is r = 0x30 - 0x21 = 15, c = 0. Two rows share
        // a lead byte: 0x81 + 15 / 2 = 0x88. The second row of the two has its trails from 0x9F.
        QTest::newRow("JIS 30 21") << 15 << 0 << 0x889F;
        QTest::newRow("first cell") << 0 << 0 << 0x8140;
        QTest::newRow("odd row, trail below 7F") << 0 << 62 << 0x817E;
        // Cell 63 would land on 0x40 + 63 = 0x7F, which Shift_JIS does not use as a trail, so
        // cells from here on move up by one.
        QTest::newRow("odd row, trail skips 7F") << 0 << 63 << 0x8180;
        QTest::newRow("last row below the gap") << 61 << 0 << 0x9F9F;
        // The lead would be 0x81 + 31 = 0xA0. Leads from there on are raised by 0x40, past the
        // single-byte katakana, which gives 0xE0.
        QTest::newRow("first row above the gap") << 62 << 0 << 0xE040;
        QTest::newRow("last cell") << 93 << 93 << 0xEFFC;
        // Positions outside the table give 0 instead of reading beyond it.
        QTest::newRow("row 94") << 94 << 0 << 0;
        QTest::newRow("cell 94") << 0 << 94 << 0;
        QTest::newRow("outside") << -1 << 200 << 0;
    }
    void table()
    {
        QFETCH(int, r);
        QFETCH(int, c);
        QFETCH(int, sjis);
        // Done for each row, so a row can also be run alone.
        buildJisToSjis();
        QCOMPARE(int(jisToSjis(r, c)), sjis);
    }

    // Both converters against the table for every JIS pair, and the table
    // against the inverse arithmetic, so no cell can be off unseen.
    void everyPairBothWays()
    {
        buildJisToSjis();
        for (int r = 0; r < 94; ++r) {
            for (int c = 0; c < 94; ++c) {
                const int code = jisToSjis(r, c);
                const int s1 = code >> 8;
                const int s2 = code & 0xFF;
                const QByteArray pair = bytes(s1, s2);
                // ISO-2022-JP needs the escape to enter double-byte mode and then uses the 7-bit
                // JIS values. EUC-JP has the same values with the high bit set.
                const QByteArray iso = B("\x1B$B") + bytes(r + 0x21, c + 0x21);
                const QByteArray euc = bytes(r + 0xA1, c + 0xA1);
                QCOMPARE(iso2022ToSjis(iso), pair);
                // eucToSjis() ends its output with a NUL, which iso2022ToSjis() does not add.
                QCOMPARE(eucToSjis(euc), pair + B("\0"));

                QVERIFY((s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xEF));
                QVERIFY(s2 >= 0x40 && s2 <= 0xFC && s2 != 0x7F);
                const bool evenRow = s2 >= 0x9F;
                // Goes back from Shift_JIS to JIS without the table. For 0x889F the trail marks an
                // even row, so j1 = 2 * (0x88 - 0x70) = 0x30 and j2 = 0x9F - 0x7E = 0x21.
                const int j1 = 2 * (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) - (evenRow ? 0 : 1);
                const int j2 = evenRow ? s2 - 0x7E : s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
                QCOMPARE(j1 - 0x21, r);
                QCOMPARE(j2 - 0x21, c);
            }
        }
    }

    void detectionText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("CR LF removed, stops after the head line")
            << B("a\r\nb</HEAD>c\r\nd") << B("ab</HEAD>c");
        QTest::newRow("lone CR ends a line") << B("a\rb</head>c\rd") << B("ab</head>c");
        // Only CR ends a line, so the text after a lone LF still belongs to the head line and is
        // kept.
        QTest::newRow("lone LF stays in the line") << B("a\nb</head>\nc") << B("a\nb</head>\nc");
        QTest::newRow("CR CR LF") << B("a\r\r\nb") << B("ab");
        QTest::newRow("no head: whole file") << B("a\r\nb\nc") << B("ab\nc");
        // The tag appears only once the lines are joined. The search for the end goes line by
        // line, so the text runs on to the end of the file.
        QTest::newRow("broken tag is not the end") << B("</hea\r\nd>x\r\ny") << B("</head>xy");
    }
    void detectionText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        QCOMPARE(crawler::detectionText(file), text);
    }

    void detection_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<PageEncoding>("encoding");
        // In these rows a declared EUC-JP or ISO-2022-JP page takes one pass, a declared Shift_JIS
        // or UTF-8 page none, and an undeclared EUC-JP page without bytes 81..9F two.
        QTest::addColumn<int>("passes"); // full passes reported by decodePage
        const auto S = PageEncoding::ShiftJis;
        const auto E = PageEncoding::EucJp;
        const auto I = PageEncoding::Iso2022Jp;
        const auto U = PageEncoding::Utf8;
        // The bytes after the head are Shift_JIS kana, which shows that the declaration outweighs
        // the content. The next row does the same with EUC-JP kana.
        QTest::newRow("EUC-JP in capitals") << B("<meta charset=\"EUC-JP\"></head>\x82\xA0") << E << 1;
        QTest::newRow("x-sjis") << B("<meta content=\"text/html; charset=x-sjis\"></head>\xA4\xA2") << S << 0;
        // The name counts wherever it stands in the text, even in an HTML comment; no tags are
        // parsed.
        QTest::newRow("euc-jp mentioned before shift_jis")
            << B("<!-- euc-jp --><meta charset=Shift_JIS></head>") << E << 1;
        QTest::newRow("iso-2022-jp declared") << B("charset=ISO-2022-JP</head>\x82\xA0") << I << 1;
        QTest::newRow("declaration split over lines") << B("charset=euc-\r\njp</head>\x82\xA0") << E << 1;
        QTest::newRow("rest of the head line counts") << B("</head><p>euc-jp\x82\xA0") << E << 1;
        // With the declaration out of reach the bytes decide, and 0x82 means Shift_JIS.
        QTest::newRow("after the head line ignored") << B("</head>\r\neuc-jp\x82\xA0") << S << 0;
        QTest::newRow("shift_jis before utf-8") << B("charset=shift_jis utf-8</head>\xE3\x81\x82") << S << 0;
        QTest::newRow("utf-8 declared") << B("<meta charset=\"UTF-8\"></head>\x82\xA0") << U << 0;
        QTest::newRow("BOM") << B("\xEF\xBB\xBF\x82\xA0") << U << 0;
        // The second byte, 0x81, would signal Shift_JIS, so valid UTF-8 has to be recognised
        // before that sign is trusted.
        QTest::newRow("undeclared UTF-8") << B("<p>\xE3\x81\x82</p>") << U << 0;
        QTest::newRow("undeclared UTF-8 without 81..9F") << B("caf\xC3\xA9") << U << 1;
        QTest::newRow("truncated UTF-8 is not UTF-8") << B("a\xE3\x81") << S << 0;
        QTest::newRow("82 first") << B("<p>\x82\xA0\x82\xA2</p>") << S << 0;
        QTest::newRow("EUC kana undeclared") << B("\xA4\xA2\xA4\xA4") << E << 2;
        QTest::newRow("ESC first") << B("a\x1B$B0!\x1B(B\x82\xA0") << I << 1;
        QTest::newRow("ESC first beats UTF-8") << B("\x1B$B0!\x1B(B\xE3\x81\x82") << I << 1;
        // Whichever sign comes first decides, so this escape no longer matters.
        QTest::newRow("ESC after 82") << B("\x82\xA0\x1B$B") << S << 0;
        // Only 0x81..0x9F decides for Shift_JIS; 0x80 and 0xA0 on either side do not.
        QTest::newRow("80 is not a Shift_JIS sign") << B("\x80\xA4\xA2") << E << 2;
        QTest::newRow("81 first") << B("\x81\x40") << S << 0;
        QTest::newRow("9F first") << B("\x9F\x40\xA4\xA2") << S << 0;
        QTest::newRow("A0 is not a Shift_JIS sign") << B("\xA0\xA4\xA2") << E << 2;
        QTest::newRow("two declarations: euc-jp wins wherever it stands")
            << B("<meta charset=shift_jis><meta charset=euc-jp></head>\x82\xA0") << E << 1;
        QTest::newRow("two declarations: iso-2022-jp before utf-8")
            << B("<meta charset=utf-8><meta charset=iso-2022-jp></head>") << I << 1;
        // C0 A9 would spell 0x29 in two bytes where one is enough, which UTF-8 forbids. No byte
        // lies in 81..9F, so the page falls to EUC-JP.
        QTest::newRow("overlong UTF-8 is not UTF-8") << B("caf\xC0\xA9") << E << 2;
        QTest::newRow("overlong three-byte UTF-8 is not UTF-8") << B("\xE0\x81\xA9") << S << 0;
        QTest::newRow("trail FF is not UTF-8") << B("\xE3\x81\xFF") << S << 1;
        QTest::newRow("lead FF is not UTF-8") << B("\xFF\xA4\xA2") << E << 2;
        // A first 0x8E is EUC-JP's half-width kana as well as a Shift_JIS lead:
        // a page that does not decode as Shift_JIS and does as EUC-JP is EUC-JP.
        QTest::newRow("EUC half-width kana first") << B("\x8E\xB1\xC6\xFC\xCB\xDC") << E << 1;
        // Shift_JIS reads one double-byte character and two half-width katakana, EUC-JP a katakana
        // and a kana. When both fit, Shift_JIS is kept.
        QTest::newRow("8E valid both ways stays Shift_JIS") << B("\x8E\xB1\xA4\xA2") << S << 0;
        QTest::newRow("bad both ways stays Shift_JIS") << B("\x8E\xB1\xFF") << S << 1;
        // 0x40 is too low for an EUC-JP trail, so EUC-JP is ruled out even though no byte in
        // 81..9F pointed to Shift_JIS.
        QTest::newRow("Shift_JIS without 81..9F") << B("\xE0\x40\xE0\x40") << S << 2;
        QTest::newRow("plain ASCII") << B("<html>abc</html>") << E << 2;
        QTest::newRow("empty") << QByteArray() << E << 2;
    }
    void detection()
    {
        QFETCH(QByteArray, file);
        QFETCH(PageEncoding, encoding);
        QFETCH(int, passes);
        QCOMPARE(detectEncoding(file), encoding);
        int seen = 0;
        // The callback is counted in decodePage() alone; the detectEncoding() call above adds
        // nothing to seen.
        decodePage(file, [&seen] { ++seen; });
        QCOMPARE(seen, passes);
    }

    void iso2022_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("JIS 30 21") << B("\x1B$B0!\x1B(B") << B("\x88\x9F");
        QTest::newRow("text before the escape") << B("ab\x1B$B$\"\x1B(Bc")
                                                << B("ab\x82\xA0"
                                                     "c");
        // Each LF gets a CR before it and a CR already there is copied, so CR LF grows to CR CR
        // LF.
        QTest::newRow("LF to CR LF, CR copied") << B("a\r\nb\n") << B("a\r\r\nb\r\n");
        QTest::newRow("four-byte escape") << B("\x1B$(D!") << B("\x92\x9F");
        QTest::newRow("ESC ( J") << B("\x1B$B0!\x1B(Jab")
                                 << B("\x88\x9F"
                                      "ab");
        // Inside double-byte mode two LFs are a pair like any other. The row arithmetic goes on
        // below the table: r = c = -23 gives lead 0x81 - 12 = 0x75 and trail 0x9F - 23 = 0x88.
        QTest::newRow("line breaks paired in double-byte") << B("\x1B$B\n\n") << B("\x75\x88");
        // The missing second byte counts as 0, which makes c = -33 and the trail 0x9F - 33 = 0x7E.
        QTest::newRow("odd byte at the end") << B("\x1B$B0") << B("\x88\x7E");
        QTest::newRow("ESC at the end") << B("a\x1B") << B("a");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void iso2022()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(iso2022ToSjis(in), out);
    }

    void euc_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("B0 A1") << B("\xB0\xA1") << B("\x88\x9F\0");
        QTest::newRow("last cell") << B("\xFE\xFE") << B("\xEF\xFC\0");
        QTest::newRow("LF to CR LF") << B("a\nb\r\n") << B("a\r\nb\r\r\n\0");
        QTest::newRow("empty") << QByteArray() << B("\0");
        QTest::newRow("NUL ends it") << B("ab\0cd") << B("ab\0");
        // 8E introduces one half-width katakana, whose second byte is already its Shift_JIS code.
        QTest::newRow("half-width katakana") << B("\x8E\xB1\x8E\xDF") << B("\xB1\xDF\0");
        QTest::newRow("8E with a bad trail") << B("\x8E\xE0x")
                                             << B("\xFF"
                                                  "x\0");
        QTest::newRow("8F sequence") << B("\x8F\xB0\xA1x")
                                     << B("\xFF"
                                          "x\0");
        // A bad sequence becomes one FF. Here only the 8F is replaced, so the markup after it
        // survives, while the row with B0 41 loses its ASCII trail as well.
        QTest::newRow("8F keeps ASCII after it") << B("\x8F<a") << B("\xFF<a\0");
        QTest::newRow("lead FF") << B("\xFF\xA1x")
                                 << B("\xFF"
                                      "x\0");
        QTest::newRow("lead below A1") << B("\xA0\xA1x")
                                       << B("\xFF"
                                            "x\0");
        QTest::newRow("trail out of table") << B("\xB0\x41x")
                                            << B("\xFF"
                                                 "x\0");
        QTest::newRow("truncated pair") << B("a\xB0") << B("a\xFF\0");
        QTest::newRow("trail FF") << B("\xB0\xFFx")
                                  << B("\xFF"
                                       "x\0");
        QTest::newRow("trail FE, the last cell of the row") << B("\xB0\xFE") << B("\x88\xFC\0");
    }
    void euc()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(eucToSjis(in), out);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("Shift_JIS declared") << B("<meta charset=shift_jis></head>\r\n\x88\x9F")
                                            << u"<meta charset=shift_jis></head>\r\n亜"_qs;
        // Shift_JIS text passes through with its line breaks untouched, unlike the converted
        // encodings, where LF becomes CR LF.
        QTest::newRow("Shift_JIS keeps line breaks") << B("\x82\xA0\r\n\n") << u"あ\r\n\n"_qs;
        QTest::newRow("EUC-JP, no terminator") << B("\xA4\xA2\n") << u"あ\r\n"_qs;
        // 8E and 8F are Shift_JIS leads to the byte scan, so these pages declare their charset.
        QTest::newRow("EUC-JP replacement")
            << B("euc-jp\xA4\xA2\x8F\xB0\xA1\xA4\xA2") << u"euc-jpあ\uFFFDあ"_qs;
        QTest::newRow("EUC-JP half-width") << B("euc-jp\x8E\xB1") << u"euc-jpｱ"_qs;
        QTest::newRow("undeclared EUC-JP, half-width first")
            << B("\x8E\xB1\xC6\xFC\xCB\xDC\xB8\xEC\n") << u"ｱ日本語\r\n"_qs;
        QTest::newRow("ISO-2022-JP") << B("\x1B$B$\"\x1B(B") << u"あ"_qs;
        QTest::newRow("UTF-8") << B("\xE3\x81\x82\r\n") << u"あ\r\n"_qs;
        QTest::newRow("UTF-8 BOM dropped") << B("\xEF\xBB\xBF"
                                                "a")
                                           << u"a"_qs;
        QTest::newRow("empty page is empty") << QByteArray() << QString();
    }
    void decode()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        QCOMPARE(decodePage(file), text);
    }

    // An undeclared 7-bit page reads as EUC-JP: the same text as the full
    // converter gives when the page declares it, up to a 0 byte.
    void sevenBitPageAsEuc()
    {
        QByteArray body;
        for (int b = 1; b < 0x80; ++b)
            if (b != 0x1B)
                body += char(b);
        // The explicit '\0' puts a real 0 byte before "after", which neither result may contain.
        body += QByteArray("\n\r\n", 3) + '\0' + "after";
        const QByteArray declared = "<meta charset=euc-jp>";
        QCOMPARE(detectEncoding(body), PageEncoding::EucJp);
        const QString text = decodePage(body);
        QCOMPARE(QString::fromLatin1(declared) + text, decodePage(declared + body));
        QVERIFY(text.endsWith(QStringLiteral("\r\n\r\r\n")));
    }

    // Random bytes through every path: no read or write outside the buffers
    // (the sanitizer build checks), and the converters stay within two output
    // bytes per input byte.
    void garbageIsSafe()
    {
        QRandomGenerator rng(7);
        for (int round = 0; round < 200; ++round) {
            QByteArray in(rng.bounded(600), Qt::Uninitialized);
            for (char& ch : in)
                ch = static_cast<char>(rng.bounded(256));
            // Random bytes seldom hold a full escape, so every third input is put into double-byte
            // mode at its start.
            if (round % 3 == 0)
                in.prepend("\x1B$B");
            QVERIFY(iso2022ToSjis(in).size() <= 2 * in.size());
            // The extra byte is the closing NUL.
            QVERIFY(eucToSjis(in).size() <= 2 * in.size() + 1);
            decodePage(in);
        }
    }

    void loadDeletesThePage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.htm"));
        QVERIFY(test::writeFile(path, B("\xA4\xA2</a>")));
        QCOMPARE(loadPageText(path), u"あ</a>"_qs);
        QVERIFY(!QFile::exists(path));
        const DecodedPage d = decodePageBytes(B("\xA4\xA2</a>"));
        QCOMPARE(d.encoding, PageEncoding::EucJp);
        QCOMPARE(d.text, u"あ</a>"_qs);
    }

    // A page of several megabytes is decoded in slices, as it is read: the
    // text is the one the whole page gives, whatever falls on a cut.
    void largePageLoadsAsAWhole_data()
    {
        QTest::addColumn<QByteArray>("page");
        QRandomGenerator rng(7);
        const auto fill = [&rng](QByteArray head, const QList<QByteArray>& bits) {
            while (head.size() < 3 * 1024 * 1024 + 17)
                head += bits[rng.bounded(int(bits.size()))];
            return head;
        };
        const QByteArray sjisHead = "<meta charset=shift_jis></head>";
        QTest::newRow("Shift_JIS") << fill(
            sjisHead, { B("\x82\xA0"), B("\x82\x41"), "a", "\r\n", " ", B("\x81"), B("\xB1") });
        QTest::newRow("Shift_JIS without a cut for megabytes")
            << fill(sjisHead, { B("\x82\xA0"), B("\x82\x41"), B("\x88\x9F") });
        QTest::newRow("UTF-8") << fill("<meta charset=utf-8></head>",
            { "\xE3\x81\x82", "\xF0\x9F\x98\x80", "a", "\n", "\xE3\x81", "\x80", "\xC3\xA9" });
        QTest::newRow("UTF-8 by its mark") << fill("\xEF\xBB\xBF<html>", { "\xE3\x81\x82", "b", "\xE3" });
        QTest::newRow("seven-bit") << fill("<html>", { "a", "\n", "<a href=x>", "\r\n" });
        QTest::newRow("seven-bit, a 0 byte past the first megabyte")
            << fill("<html>", { "a", "\n" }) + B("\0after");
        QTest::newRow("undeclared Shift_JIS")
            << fill("<html>", { B("\x82\xA0"), "a", "\r\n", B("\x88\x9F") });
    }
    void largePageLoadsAsAWhole()
    {
        QFETCH(QByteArray, page);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.htm"));
        QVERIFY(test::writeFile(path, page));
        const QString loaded = loadPageText(path);
        QVERIFY(loaded == decodePage(page));
        QVERIFY(!loaded.isEmpty());
    }

    void loadMissingFile()
    {
        QVERIFY(loadPageText(QStringLiteral("/nonexistent/qb/page.htm")).isEmpty());
        QVERIFY(loadPageText(QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCharset)
#include "tst_charset.moc"
