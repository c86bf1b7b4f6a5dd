/*
 * Checks the cp932 decoder and encoder against each other and against fixed byte and text pairs.
 * Each _data slot fills a table that Qt Test feeds row by row to the slot of the same name, which
 * fetches the columns by those names. Valid pairs are tested in both directions, malformed bytes
 * only through decode and unmappable text only through encode. A final slot runs random bytes
 * through both.
 */
#include "platform/codepage.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace qb;

class TestCodePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("ascii") << QByteArray("abc XYZ 09") << QStringLiteral("abc XYZ 09");
        // The last trail byte, 0x41, is also ASCII "A", so a trail byte has to be consumed with
        // its lead and not read as a letter.
        QTest::newRow("kanji and kana")
            << QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xa0\x83\x41") << QStringLiteral(u"日本語あア");
        QTest::newRow("half-width katakana")
            << QByteArray("\xb1\xba\xdd\xa1\xdf") << QStringLiteral(u"ｱｺﾝ｡ﾟ");
        // 0x5C and 0x7E are the backslash and the tilde in this code page.
        QTest::newRow("backslash and tilde") << QByteArray("C:\\a~b") << QStringLiteral(u"C:\\a~b");
        QTest::newRow("control bytes")
            << QByteArray("\x01\t\r\n\x1b\x7f", 6) << QString::fromLatin1("\x01\t\r\n\x1b\x7f", 6);
        // The explicit length 3 keeps the NUL inside the array; without it the constructor would
        // stop after "a".
        QTest::newRow("nul") << QByteArray("a\0b", 3) << QString(u"a\u0000b"_qs);
        QTest::newRow("nec row 13") << QByteArray("\x87\x40\x87\x54") << QStringLiteral(u"①Ⅰ");
        QTest::newRow("ibm extension") << QByteArray("\xfa\x40") << QStringLiteral(u"ⅰ");
        // 0x8160 pairs with the fullwidth tilde U+FF5E here, not with U+301C.
        QTest::newRow("wave dash") << QByteArray("\x81\x60") << QStringLiteral(u"～");
        QTest::newRow("user area") << QByteArray("\xf0\x40") << QStringLiteral(u"\uE000");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(cp932::decode(bytes), text);
        QCOMPARE(cp932::encode(text), bytes);
    }

    void badBytesBecomeReplacements_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The literal is split because "b" is a hex digit and would be taken into the \xff escape.
        QTest::newRow("unused single bytes") << QByteArray("a\x80\xa0\xfd\xfe\xff"
                                                           "b")
                                             << QStringLiteral(u"a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDb");
        // A lead byte with a bad trail byte: only the lead is lost.
        QTest::newRow("bad trail") << QByteArray("\x81\x20x") << QStringLiteral(u"\uFFFD x");
        QTest::newRow("truncated lead") << QByteArray("\x82\xa0\x82") << QStringLiteral(u"あ\uFFFD");
        QTest::newRow("lone lead") << QByteArray("\x88") << QStringLiteral(u"\uFFFD");
        QTest::newRow("resync") << QByteArray("\xff\x82\xa0") << QStringLiteral(u"\uFFFDあ");
    }
    void badBytesBecomeReplacements()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // There is no way back to test: the replacement character doesn't say which byte it stood
        // for.
        QCOMPARE(cp932::decode(bytes), text);
    }

    void unencodableBecomesQuestionMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("latin") << QStringLiteral(u"aéb") << QByteArray("a?b");
        // The emoji is a surrogate pair, two UTF-16 units, yet gives a single "?".
        QTest::newRow("emoji is one char") << QStringLiteral(u"x😀y") << QByteArray("x?y");
        QTest::newRow("lone high surrogate") << QString(u"x\xD800y"_qs) << QByteArray("x?y");
        QTest::newRow("lone low surrogate at end") << QString(u"x\xDC00"_qs) << QByteArray("x?");
        QTest::newRow("hangul then kana") << QStringLiteral(u"한あ") << QByteArray("?\x82\xa0");
    }
    void unencodableBecomesQuestionMark()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(cp932::encode(text), bytes);
    }

    // Any byte string decodes, one unit at most per byte, and what it decodes
    // to encodes back to the same text (replacements come back as "?").
    void arbitraryInput()
    {
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator rng(932);
        for (int round = 0; round < 200; ++round) {
            QByteArray b(int(rng.bounded(1, 300)), Qt::Uninitialized);
            for (char& c : b)
                c = char(rng.bounded(256));
            const QString t = cp932::decode(b);
            QVERIFY(t.size() <= b.size());
            QString expected = t;
            expected.replace(QChar(0xFFFD), u'?');
            // Texts are compared, not bytes, since some characters have more than one code in this
            // code page.
            QCOMPARE(cp932::decode(cp932::encode(t)), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
