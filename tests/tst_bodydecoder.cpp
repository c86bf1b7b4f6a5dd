/*
 * Drives the streaming decoder of HTTP body codings with bodies whose plain bytes are known, and
 * compares output and error. The helpers build inputs, by compressing a plain body or by writing a
 * deflate stream bit by bit, and decode() passes them through a fresh decoder as blocks: feed()
 * for each, then finish(), which alone can tell that a body ended too early. The later tests call
 * the decoder directly, with a sink that receives the output piece by piece, to check how much
 * comes out before a limit or the sink ends it.
 */
#include "collector/bodydecoder.h"
#include "compress.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace qb::collector;
using namespace qb::test;

// Both enums serve as column types in the data tables below, which pass their values through
// QVariant.
Q_DECLARE_METATYPE(qb::collector::Coding)
Q_DECLARE_METATYPE(qb::collector::DecodeError)

namespace {

// A small body of text and bytes of every value.
QByteArray smallBody()
{
    // 27 bytes of UTF-8 eight times, then 256 single bytes: 472 in all. The repeats give the
    // compressor matches to find, the tail brings in zero bytes and bytes that are not valid text.
    QByteArray b = QStringLiteral(u"<html>絵の一覧 gallery ").toUtf8().repeated(8);
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b;
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Such bytes hardly
// compress, which keeps the ratio of output to input near one.
QByteArray randomBytes(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char& c : b)
        c = char(rng.bounded(256));
    return b;
}

// A deflate bit stream: values least significant bit first, Huffman codes
// most significant bit first.
struct BitWriter {
    QByteArray out;
    // Bits taken in the last byte of out. Starting at 8 counts as a full byte, so the first bit
    // appends one.
    int used = 8;
    void bit(int b)
    {
        if (used == 8) {
            out += '\0';
            used = 0;
        }
        out.back() = char(out.back() | (b << used++));
    }
    void bits(int value, int n)
    {
        for (int i = 0; i < n; ++i)
            bit((value >> i) & 1);
    }
    // Takes the bits from the top down, unlike bits(): code(0xC5, 8) writes 1,1,0,0,0,1,0,1, while
    // bits(1, 2) writes 1,0.
    void code(int value, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
};

struct Result {
    QByteArray bytes;
    DecodeError error = DecodeError::None;
};

// Feeds the blocks, then finishes; stops at the first error.
Result decode(Coding coding, const QList<QByteArray>& blocks, DecodeLimits limits = {})
{
    BodyDecoder d(coding, limits);
    Result r;
    for (const QByteArray& b : blocks) {
        const Decoded step = d.feed(b);
        r.bytes += step.bytes;
        if ((r.error = step.error) != DecodeError::None) {
            // An error must come without output. The marker replaces what was gathered, so a check
            // for empty bytes fails if a step returns both.
            if (!step.bytes.isEmpty())
                r.bytes = "bytes with an error";
            return r;
        }
    }
    // Reached only when no block failed. Output from earlier blocks stays in the result, so a
    // truncated body can carry bytes as well as its error.
    const Decoded end = d.finish();
    r.bytes += end.bytes;
    r.error = end.error;
    return r;
}

} // namespace

class TestBodyDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codingOf_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("coding"); // -1 = none
        QTest::newRow("none") << QByteArray() << int(Coding::Identity);
        QTest::newRow("identity") << QByteArray(" Identity ") << int(Coding::Identity);
        QTest::newRow("gzip") << QByteArray("GZIP") << int(Coding::Gzip);
        QTest::newRow("x-gzip") << QByteArray("x-gzip") << int(Coding::Gzip);
        QTest::newRow("deflate") << QByteArray("deflate") << int(Coding::Deflate);
        QTest::newRow("br") << QByteArray("br") << -1;
        QTest::newRow("a list") << QByteArray("gzip, deflate") << -1;
    }
    void codingOf()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, coding);
        // Qualified because the slot of the same name hides the function inside this class.
        const std::optional<Coding> c = qb::collector::codingOf(value);
        QCOMPARE(c ? int(*c) : -1, coding);
    }

    // Cut anywhere, and byte by byte, a body decodes the same.
    void splitAnywhere_data()
    {
        QTest::addColumn<Coding>("coding");
        QTest::addColumn<QByteArray>("coded");
        QTest::addColumn<QByteArray>("plain");
        const QByteArray plain = smallBody();
        QTest::newRow("gzip") << Coding::Gzip << gzipped(plain) << plain;
        QTest::newRow("deflate, zlib-wrapped") << Coding::Deflate << zlibWrapped(plain) << plain;
        QTest::newRow("deflate, raw") << Coding::Deflate << rawDeflated(plain) << plain;
        QTest::newRow("gzip, two members")
            << Coding::Gzip << gzipped("first ") + gzipped("second") << QByteArray("first second");
        QTest::newRow("gzip of nothing") << Coding::Gzip << gzipped({}) << QByteArray();
        QTest::newRow("identity") << Coding::Identity << plain << plain;
    }
    void splitAnywhere()
    {
        QFETCH(Coding, coding);
        QFETCH(QByteArray, coded);
        QFETCH(QByteArray, plain);
        // An empty body decodes to nothing without an error, so the row whose plain body is empty
        // would pass even if its compressed form were missing.
        QVERIFY(!coded.isEmpty());
        // Both ends are included, so an empty block is also fed before and after the whole body.
        for (qsizetype at = 0; at <= coded.size(); ++at) {
            const Result r = decode(coding, { coded.left(at), coded.mid(at) });
            QCOMPARE(r.error, DecodeError::None);
            QCOMPARE(r.bytes, plain);
        }
        QList<QByteArray> bytes;
        for (const char c : coded)
            bytes << QByteArray(1, c);
        const Result r = decode(coding, bytes);
        QCOMPARE(r.error, DecodeError::None);
        QCOMPARE(r.bytes, plain);
    }

    // Raw deflate has no trailer: all its input may be read while zlib still
    // holds output back, here the rest of a long match past a 64 KiB edge.
    void rawDeflateEndingInsideAMatch_data()
    {
        QTest::addColumn<int>("literals");
        // At least one literal is needed, as a match at distance 1 copies the byte before it.
        for (int n = 1; n <= 8; ++n)
            QTest::addRow("%d literals", n) << n;
    }
    void rawDeflateEndingInsideAMatch()
    {
        QFETCH(int, literals);
        // A fixed-code block: the literals, matches of 258 at distance 1 up
        // to 200 bytes past 64 KiB, the end of the block.
        BitWriter w;
        w.bits(1, 1); // the last block
        w.bits(1, 2); // fixed codes
        // In the fixed code, literals 0 to 143 are the 8-bit codes from 0x30 up, so 'a' is 0x30 +
        // 97.
        for (int i = 0; i < literals; ++i)
            w.code(0x30 + 'a', 8);
        // For 1 to 8 literals the division gives 254 matches, 65532 bytes. The body is thus 65533
        // to 65540 bytes long: 4 literals end it exactly at 64 KiB, and with 5 to 8 the last match
        // crosses that edge.
        const int matches = (64 * 1024 + 200 - literals) / 258;
        for (int i = 0; i < matches; ++i) {
            w.code(0xC5, 8); // length 258
            w.code(0, 5); // distance 1
        }
        // Seven zero bits are the end-of-block code. No checksum or length follows it.
        w.code(0, 7);
        const QByteArray plain(literals + matches * 258, 'a');
        const Result r = decode(Coding::Deflate, { w.out });
        QCOMPARE(r.error, DecodeError::None);
        QCOMPARE(r.bytes, plain);
    }

    // No coded bytes at all count as an empty body, not as a truncated one, though gzip would
    // normally need a header.
    void emptyBody()
    {
        for (const Coding c : { Coding::Gzip, Coding::Deflate }) {
            const Result r = decode(c, { QByteArray() });
            QCOMPARE(r.error, DecodeError::None);
            QVERIFY(r.bytes.isEmpty());
        }
    }

    void errors_data()
    {
        QTest::addColumn<Coding>("coding");
        QTest::addColumn<QByteArray>("coded");
        QTest::addColumn<DecodeError>("error");
        const QByteArray plain = smallBody();
        const QByteArray gz = gzipped(plain);
        QByteArray flipped = gz;
        flipped[gz.size() / 2] = char(flipped[gz.size() / 2] ^ 0x55);
        QByteArray badCrc = gz;
        // A gzip member ends with four bytes of CRC and four of length, so the sixth byte from the
        // end lies in the CRC. The data still inflates, and only the check fails.
        badCrc[gz.size() - 6] = char(badCrc[gz.size() - 6] ^ 1);
        QTest::newRow("broken gzip") << Coding::Gzip << flipped << DecodeError::Corrupt;
        QTest::newRow("gzip, wrong check") << Coding::Gzip << badCrc << DecodeError::Corrupt;
        QTest::newRow("not gzip at all")
            << Coding::Gzip << QByteArray("<html>plain</html>") << DecodeError::Corrupt;
        // Cuts off just the length field, so all the data is there and only the trailer is
        // incomplete.
        QTest::newRow("gzip cut short") << Coding::Gzip << gz.chopped(4) << DecodeError::Truncated;
        QTest::newRow("gzip, then garbage") << Coding::Gzip << gz + "xx" << DecodeError::Corrupt;
        QTest::newRow("deflate, then garbage")
            << Coding::Deflate << zlibWrapped(plain) + "x" << DecodeError::Corrupt;
        QTest::newRow("raw deflate cut short")
            << Coding::Deflate << rawDeflated(plain).chopped(3) << DecodeError::Truncated;
        // A zlib header takes two bytes, so one byte cannot yet settle whether the body is wrapped
        // or raw.
        QTest::newRow("one byte of deflate")
            << Coding::Deflate << QByteArray("\x78") << DecodeError::Truncated;
        // Wrong in either form: "he" fails the zlib header check, and read as raw deflate it
        // starts a stored block whose length and its complement do not match.
        QTest::newRow("deflate that is text")
            << Coding::Deflate << QByteArray("hello, world") << DecodeError::Corrupt;
    }
    void errors()
    {
        QFETCH(Coding, coding);
        QFETCH(QByteArray, coded);
        QFETCH(DecodeError, error);
        const Result whole = decode(coding, { coded });
        QCOMPARE(whole.error, error);
        // Truncation shows only at the end, after good output has gone out. A corrupt body fed as
        // one block must yield nothing.
        QCOMPARE(whole.bytes.isEmpty() || error == DecodeError::Truncated, true);
        QCOMPARE(decode(coding, { coded.left(5), coded.mid(5) }).error, error);

        // After an error the decoder answers with it, whatever follows.
        BodyDecoder d(coding);
        d.feed(coded);
        const Decoded end = d.finish();
        // A truncated body gets its error from finish() itself, so the feed below also checks that
        // a finished decoder keeps it.
        QCOMPARE(end.error, error);
        QCOMPARE(d.feed(gzipped("more")).error, error);
    }

    // Past its free allowance the output may not outgrow its input too far.
    void bombs_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<DecodeError>("error");
        QTest::newRow("within the free allowance") << QByteArray(900, '\0') << DecodeError::None;
        QTest::newRow("past it, at a sane ratio") << randomBytes(100 * 1024) << DecodeError::None;
        QTest::newRow("past it, a bomb") << QByteArray(100 * 1024, '\0') << DecodeError::TooLarge;
    }
    void bombs()
    {
        QFETCH(QByteArray, plain);
        QFETCH(DecodeError, error);
        // 1000 bytes are free, beyond that at most 4 bytes out for each byte in. The 900 zeros
        // pass by the allowance despite their high ratio, the random bytes by their ratio near
        // one.
        const DecodeLimits limits { 1000, 4 };
        const Result r = decode(Coding::Gzip, { gzipped(plain) }, limits);
        QCOMPARE(r.error, error);
        if (error == DecodeError::None)
            QCOMPARE(r.bytes, plain);
        else
            QVERIFY(r.bytes.isEmpty());
    }

    // 64 MiB of zeros in 64 KiB of gzip, at the program's own limits.
    void bombAtTheDefaultLimits()
    {
        const QByteArray bomb = gzipped(QByteArray(64 * 1024 * 1024, '\0'));
        // Proves that the input is a bomb: 64 MiB from under 128 KiB is a ratio above 512.
        QVERIFY(bomb.size() < 128 * 1024);
        QList<QByteArray> blocks;
        for (qsizetype at = 0; at < bomb.size(); at += 16 * 1024)
            blocks << bomb.mid(at, 16 * 1024);
        QCOMPARE(decode(Coding::Gzip, blocks).error, DecodeError::TooLarge);
    }

    // One block that inflates far: its output comes in small pieces, and a
    // bomb is caught on the coded bytes zlib has taken, not on the whole block.
    void oneBlockInflatingFar_data()
    {
        QTest::addColumn<qint64>("maxRatio");
        QTest::addColumn<DecodeError>("error");
        // Deflate cannot exceed about 1032 to 1, so a limit of 2000 is out of reach.
        QTest::newRow("a ratio it may have") << qint64(2000) << DecodeError::None;
        QTest::newRow("a bomb") << qint64(256) << DecodeError::TooLarge;
    }
    void oneBlockInflatingFar()
    {
        QFETCH(qint64, maxRatio);
        QFETCH(DecodeError, error);
        const qsizetype plain = 32 * 1024 * 1024;
        const QByteArray coded = gzipped(QByteArray(plain, '\0'));
        const DecodeLimits limits { 1024 * 1024, maxRatio };
        BodyDecoder d(Coding::Gzip, limits);
        qint64 total = 0;
        qsizetype largest = 0;
        DecodeError e = d.feed(coded, [&](QByteArrayView piece) {
            total += piece.size();
            largest = std::max(largest, piece.size());
            return true;
        });
        if (e == DecodeError::None)
            e = d.finish().error;
        QCOMPARE(e, error);
        QVERIFY(largest <= kDecodedPiece);
        // The coded block is roughly 32 KiB. Measured against all of it, a ratio of 256 would let
        // about 8 MiB through, so staying within the free 1 MiB shows that only the bytes taken so
        // far count.
        if (error == DecodeError::None)
            QCOMPARE(total, plain);
        else
            QVERIFY2(total <= limits.freeBytes, qPrintable(QString::number(total)));
    }

    // A sink that wants no more stops the decoding in the same block.
    void sinkStops()
    {
        BodyDecoder d(Coding::Gzip);
        int pieces = 0;
        // Random data keeps the ratio low, so it is the sink's false, not a size limit, that ends
        // the decoding.
        d.feed(gzipped(randomBytes(1024 * 1024)), [&pieces](QByteArrayView) {
            ++pieces;
            return false;
        });
        QCOMPARE(pieces, 1);
    }
};

QTEST_GUILESS_MAIN(TestBodyDecoder)
#include "tst_bodydecoder.moc"
