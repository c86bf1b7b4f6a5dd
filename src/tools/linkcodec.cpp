/*
 * Translates a link table to the bytes of a link file and back. encodeLinkFile appends numbers
 * with put16 and strings with putString; decodeLinkFile pulls them through Reader in the same
 * order, so a change to the layout has to be made on both sides and in maxLinkFileSize. storedUrl
 * and storedTitle keep each string within its 16-bit length prefix, and any failed check while
 * decoding leaves through refused, without a table.
 */
#include "tools/linkcodec.h"

#include "base/int16.h"
#include "platform/codepage.h"

#include <algorithm>

namespace qb::tools {

namespace {

// Entry count, curLink, nodeCount and crawlLevel. This only feeds the size sums; readLinkFile in
// linkfile.cpp counts the same 8 bytes on its own.
constexpr int kHeaderValues = 4;

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A byte that opens a double-byte character of the code page.
bool isLeadByte(unsigned char b)
{
    // The gap from 0xA0 to 0xDF holds the single-byte half-width katakana.
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Encoded text cut to at most max bytes without splitting a character.
QByteArray cutAtCharacter(QByteArray bytes, qsizetype max)
{
    if (bytes.size() <= max)
        return bytes;
    qsizetype i = 0;
    // Has to walk from the start, because a second byte can have the same value as a lead byte.
    // Text made only of double-byte characters stops at 65534 bytes when max is 65535.
    while (i < bytes.size()) {
        const qsizetype w = isLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        if (i + w > max)
            break;
        i += w;
    }
    bytes.truncate(i);
    return bytes;
}

// The stored form of a URL character by character: a character that does not
// come back from the code page unchanged goes as percent-encoded UTF-8.
QByteArray storedUrlSlow(QStringView url)
{
    QByteArray out;
    for (qsizetype i = 0; i < url.size();) {
        qsizetype w = 1;
        // A surrogate pair stays together, since neither half alone can be written as UTF-8.
        if (url[i].isHighSurrogate() && i + 1 < url.size() && url[i + 1].isLowSurrogate())
            w = 2;
        const QStringView ch = url.mid(i, w);
        QByteArray piece;
        if (w == 1 && ch[0].unicode() < 0x80) {
            piece = QByteArray(1, static_cast<char>(ch[0].unicode()));
        } else {
            piece = cp932::encode(ch);
            // The round trip catches a replacement by "?" as well as by a similar letter; "é" then
            // goes out as %C3%A9.
            if (cp932::decode(piece) != ch)
                piece = ch.toUtf8().toPercentEncoding();
        }
        // A piece goes in whole or not at all, so the cut never leaves half an escape.
        if (out.size() + piece.size() > kMaxStoredString)
            break;
        out += piece;
        i += w;
    }
    return out;
}

void put16(QByteArray& out, int v)
{
    // 40000 is written as 32767, and -1 as the bytes FF FF.
    const auto u = static_cast<quint16>(static_cast<qint16>(std::clamp(v, int16::kMin, int16::kMax)));
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

void putString(QByteArray& out, const QByteArray& s)
{
    const auto n = static_cast<quint16>(s.size()); // the stored forms never pass 65535
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += s;
}

// Reads values in file order and checks the remaining length before each access. It keeps a
// reference, so the byte array must outlive it. After string fails, the position may already be
// past the length prefix, so reading should not go on.
class Reader {
public:
    explicit Reader(const QByteArray& b, qsizetype pos)
        : b_(b)
        , pos_(pos)
    {
    }
    qsizetype left() const { return b_.size() - pos_; }
    bool u16(quint16& v)
    {
        if (left() < 2)
            return false;
        // Without the casts to unsigned char, a byte from 0x80 up could be sign-extended and spoil
        // the other half.
        v = static_cast<quint16>(static_cast<unsigned char>(b_[pos_])
            | (static_cast<unsigned>(static_cast<unsigned char>(b_[pos_ + 1])) << 8));
        pos_ += 2;
        return true;
    }
    bool i16(int& v)
    {
        quint16 u = 0;
        if (!u16(u))
            return false;
        // Restores the sign: FF FF reads as -1, which the checks in decodeLinkFile can then
        // refuse.
        v = static_cast<qint16>(u);
        return true;
    }
    bool string(QString& s)
    {
        quint16 n = 0;
        if (!u16(n) || left() < n)
            return false;
        const QByteArray bytes = b_.mid(pos_, n);
        pos_ += n;
        s = isAscii(bytes) ? QString::fromLatin1(bytes) : cp932::decode(bytes);
        return true;
    }

private:
    const QByteArray& b_;
    qsizetype pos_;
};

DecodedLinkFile refused(LinkFileError e, int at = 0)
{
    DecodedLinkFile r;
    r.error = e;
    r.at = at;
    return r;
}

} // namespace

QByteArray linkFileSignature()
{
    // A format mark, not the program's version: files keep it whatever the program's version is.
    return QByteArrayLiteral("Quillbarrow Ver2.00");
}

QByteArray storedTitle(QStringView title)
{
    if (isAscii(title) && title.size() <= kMaxStoredString)
        return title.toLatin1();
    return cutAtCharacter(cp932::encode(title), kMaxStoredString);
}

QByteArray storedUrl(QStringView url)
{
    if (isAscii(url) && url.size() <= kMaxStoredString)
        return url.toLatin1();
    const QByteArray bytes = cp932::encode(url);
    // One unchanged round trip settles the whole URL; only a URL that is too long or loses a
    // character takes the slow path.
    if (bytes.size() <= kMaxStoredString && cp932::decode(bytes) == url)
        return bytes;
    return storedUrlSlow(url);
}

QByteArray encodeLinkFile(const LinkFile& f)
{
    const int n = static_cast<int>(std::min<std::size_t>(f.links.size(), kMaxLinkFileEntries));
    const auto count = static_cast<std::size_t>(n);
    QByteArray out = linkFileSignature();
    // 8 bytes per entry: two child indices and two length prefixes. The text itself comes on top.
    out.reserve(out.size() + 2 * kHeaderValues + 8 * n);
    put16(out, n);
    put16(out, f.curLink);
    put16(out, f.nodeCount);
    put16(out, f.crawlLevel);
    for (std::size_t i = 0; i < count; ++i)
        put16(out, f.links[i].firstChild);
    for (std::size_t i = 0; i < count; ++i)
        put16(out, f.links[i].lastChild);
    for (std::size_t i = 0; i < count; ++i)
        putString(out, storedUrl(f.links[i].url));
    for (std::size_t i = 0; i < count; ++i)
        putString(out, storedTitle(f.links[i].title));
    return out;
}

DecodedLinkFile decodeLinkFile(const QByteArray& bytes)
{
    const QByteArray sig = linkFileSignature();
    // A file that ends within the signature, even an empty one, counts as cut off rather than
    // foreign.
    if (!bytes.startsWith(sig))
        return refused(sig.startsWith(bytes) ? LinkFileError::Truncated : LinkFileError::Signature);

    Reader in(bytes, sig.size());
    int n = 0;
    LinkFile f;
    if (!in.i16(n) || !in.i16(f.curLink) || !in.i16(f.nodeCount) || !in.i16(f.crawlLevel))
        return refused(LinkFileError::Truncated);
    if (n < 1)
        return refused(LinkFileError::Count);
    // Two arrays of 16-bit values take 4 bytes per entry, so 100 entries need 400 bytes. Checking
    // here keeps a short file from causing a large allocation and lets the loops below ignore the
    // result of i16.
    if (in.left() < 4 * static_cast<qsizetype>(n))
        return refused(LinkFileError::Truncated);

    const auto count = static_cast<std::size_t>(n);
    f.links.resize(count);
    for (LinkRecord& r : f.links)
        (void)in.i16(r.firstChild);
    for (LinkRecord& r : f.links)
        (void)in.i16(r.lastChild);

    // Children stand after their page, inside the table, and belong to one page only.
    std::vector<char> claimed(count, 0);
    for (int i = 0; i < n; ++i) {
        LinkRecord& r = f.links[static_cast<std::size_t>(i)];
        if (r.firstChild == 0) {
            r.lastChild = 0;
            continue;
        }
        // With 5 entries, entry 1 may own 2..4 but not 1..2 or 4..5. As children come after their
        // page, the ranges cannot form a cycle; negative first children fail here too.
        if (r.firstChild <= i || r.lastChild < r.firstChild || r.lastChild > n - 1)
            return refused(LinkFileError::ChildRange, i);
        for (int j = r.firstChild; j <= r.lastChild; ++j) {
            char& c = claimed[static_cast<std::size_t>(j)];
            if (c)
                return refused(LinkFileError::Overlap, i);
            c = 1;
        }
    }

    for (LinkRecord& r : f.links)
        if (!in.string(r.url))
            return refused(LinkFileError::Truncated);
    for (LinkRecord& r : f.links)
        if (!in.string(r.title))
            return refused(LinkFileError::Truncated);

    DecodedLinkFile ok;
    ok.file = std::move(f);
    return ok;
}

qint64 maxLinkFileSize(int n)
{
    const qint64 entries = std::max(n, 0);
    // For one entry: 19 + 8 + 4 + 2 * 65537 = 131105 bytes. At 32767 entries the sum passes 4
    // billion, hence the 64-bit arithmetic.
    return linkFileSignature().size() + 2 * kHeaderValues + 4 * entries
        + 2 * entries * (2 + kMaxStoredString);
}

QString describe(LinkFileError e)
{
    // None yields an empty string.
    switch (e) {
    case LinkFileError::None:
        break;
    case LinkFileError::Signature:
        return QStringLiteral(u"このバージョンのリンク情報ファイルではありません。");
    case LinkFileError::Truncated:
        return QStringLiteral(u"ファイルが途中で切れています。");
    case LinkFileError::Count:
        return QStringLiteral(u"リンク数が正しくありません。");
    case LinkFileError::ChildRange:
        return QStringLiteral(u"リンクの親子関係が正しくありません。");
    case LinkFileError::Overlap:
        return QStringLiteral(u"一つのリンクが複数のページに属しています。");
    }
    return {};
}

} // namespace qb::tools
