#include "crawler/decode.h"

#include "platform/codepage.h"
#include "platform/readonce.h"

#include <QByteArrayView>
#include <QFile>

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace qb::crawler {

namespace {

// Rows and cells run 0..94; the 94 edge stays 0.
constexpr int kSide = 95;
constexpr int kFilled = 94;
using Table = std::array<std::uint16_t, kSide * kSide>;

// Written for a byte pair the table has no entry for. Code page 932 has no
// character for 0xFF, so the decoder turns it into exactly one U+FFFD.
constexpr int kBadChar = 0xFF;

Table makeTable()
{
    Table t {};
    for (int r = 0; r < kFilled; ++r) {
        const int j1 = r + 0x21;
        const int lead = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
        for (int c = 0; c < kFilled; ++c) {
            const int j2 = c + 0x21;
            const int trail = (j1 % 2 == 0) ? j2 + 0x7E : (j2 <= 0x5F ? j2 + 0x1F : j2 + 0x20);
            t[static_cast<std::size_t>(r * kSide + c)] = static_cast<std::uint16_t>(lead * 256 + trail);
        }
    }
    return t;
}

const Table& table()
{
    static const Table t = makeTable();
    return t;
}

unsigned char asciiLower(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
}

// First "</head>" in any letter case, or -1. '<' is found with memchr, so a
// page costs about one pass.
qsizetype findHeadClose(const char* d, qsizetype n)
{
    static constexpr char kTag[] = "</head>";
    constexpr qsizetype kLen = sizeof(kTag) - 1;
    qsizetype i = 0;
    while (i + kLen <= n) {
        const void* hit = std::memchr(d + i, '<', static_cast<std::size_t>(n - kLen + 1 - i));
        if (!hit)
            return -1;
        i = static_cast<const char*>(hit) - d;
        qsizetype k = 1;
        while (k < kLen && asciiLower(static_cast<unsigned char>(d[i + k])) == kTag[k])
            ++k;
        if (k == kLen)
            return i;
        ++i;
    }
    return -1;
}

// The detection text, optionally folded to lower case while it is copied.
QByteArray headText(const QByteArray& file, bool lower)
{
    const char* d = file.constData();
    const qsizetype n = file.size();
    qsizetype end = n;
    const qsizetype tag = findHeadClose(d, n);
    if (tag >= 0) {
        const void* cr = std::memchr(d + tag, '\r', static_cast<std::size_t>(n - tag));
        end = cr ? static_cast<const char*>(cr) - d : n;
    }
    QByteArray out;
    out.resize(end);
    char* o = out.data();
    qsizetype k = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char ch = d[i];
        if (ch == '\r' || (ch == '\n' && i > 0 && d[i - 1] == '\r'))
            continue;
        o[k++] = lower ? static_cast<char>(asciiLower(static_cast<unsigned char>(ch))) : ch;
    }
    out.truncate(k);
    return out;
}

bool contains(const QByteArray& hay, std::string_view needle)
{
    return std::string_view(hay.constData(), static_cast<std::size_t>(hay.size())).find(needle)
        != std::string_view::npos;
}

// Strictly valid UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF) holding at least one multi-byte sequence.
bool isMultiByteUtf8(const QByteArray& file)
{
    const auto* p = reinterpret_cast<const unsigned char*>(file.constData());
    const qsizetype n = file.size();
    bool multi = false;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            len = 2;
        else if (b == 0xE0)
            len = 3, lo = 0xA0;
        else if (b == 0xED)
            len = 3, hi = 0x9F;
        else if (b >= 0xE1 && b <= 0xEF)
            len = 3;
        else if (b == 0xF0)
            len = 4, lo = 0x90;
        else if (b == 0xF4)
            len = 4, hi = 0x8F;
        else if (b >= 0xF1 && b <= 0xF3)
            len = 4;
        else
            return false;
        if (n - i < len || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        multi = true;
        i += len;
    }
    return multi;
}

bool hasUtf8Bom(const QByteArray& file)
{
    return file.startsWith("\xEF\xBB\xBF");
}

struct Detection {
    PageEncoding encoding;
    bool fullScan; // the byte scan ran to the end without a decision
    bool guessed = false; // Shift_JIS or EUC-JP by the byte scan alone
    bool sevenBit = false; // undeclared, and no byte above 0x7F
};

Detection detect(const QByteArray& file)
{
    const QByteArray head = headText(file, true);
    if (contains(head, "euc-jp"))
        return { PageEncoding::EucJp, false };
    if (contains(head, "iso-2022-jp"))
        return { PageEncoding::Iso2022Jp, false };
    if (contains(head, "shift_jis") || contains(head, "sjis"))
        return { PageEncoding::ShiftJis, false };
    if (contains(head, "utf-8") || hasUtf8Bom(file))
        return { PageEncoding::Utf8, false };

    // UTF-8 continuation bytes fall in 0x81..0x9F, so every UTF-8 page would
    // read as Shift_JIS here. ISO-2022-JP is 7-bit and keeps its ESC rule;
    // Shift_JIS and EUC-JP text with kana or punctuation is never valid
    // UTF-8, so the UTF-8 test only takes pages that really are UTF-8.
    const auto* p = reinterpret_cast<const unsigned char*>(file.constData());
    const qsizetype n = file.size();
    int decisive = 0;
    unsigned char high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == 0x1B || (p[i] >= 0x81 && p[i] <= 0x9F)) {
            decisive = p[i];
            break;
        }
        high |= p[i] & 0x80;
    }
    if (decisive == 0x1B)
        return { PageEncoding::Iso2022Jp, false };
    const bool fullScan = decisive == 0;
    if (fullScan && high == 0)
        return { PageEncoding::EucJp, true, true, true };
    if (isMultiByteUtf8(file))
        return { PageEncoding::Utf8, fullScan };
    return { fullScan ? PageEncoding::EucJp : PageEncoding::ShiftJis, fullScan, true };
}

// Reads a byte at a time; past the end every read gives 0.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& in)
        : p_(reinterpret_cast<const unsigned char*>(in.constData()))
        , n_(in.size())
    {
    }
    int next() { return pos_ < n_ ? p_[pos_++] : 0; }
    int peek() const { return pos_ < n_ ? p_[pos_] : 0; }

private:
    const unsigned char* p_;
    qsizetype n_;
    qsizetype pos_ = 0;
};

// Output buffer sized up front: both converters write at most two bytes per
// input byte, plus one terminator.
class ByteWriter {
public:
    explicit ByteWriter(qsizetype inputSize)
    {
        out_.resize(2 * inputSize + 2);
        o_ = out_.data();
    }
    void put(int b) { o_[k_++] = static_cast<char>(b & 0xFF); }
    QByteArray take()
    {
        out_.truncate(k_);
        return std::move(out_);
    }

private:
    QByteArray out_;
    char* o_ = nullptr;
    qsizetype k_ = 0;
};

} // namespace

void buildJisToSjis()
{
    (void)table();
}

std::uint16_t jisToSjis(int r, int c)
{
    if (r < 0 || r >= kSide || c < 0 || c >= kSide)
        return 0;
    return table()[static_cast<std::size_t>(r * kSide + c)];
}

QByteArray detectionText(const QByteArray& file)
{
    return headText(file, false);
}

QByteArray iso2022ToSjis(const QByteArray& in)
{
    ByteReader rd(in);
    ByteWriter wr(in.size());
    bool doubleByte = false;
    int c1 = rd.next();
    int c2 = 0;
    int c3 = 0;
    while (c1 != 0) {
        if (c2 == 0)
            c2 = rd.next();
        c3 = rd.next();
        if (c1 == 0x1B) {
            // Every escape sequence counts as three bytes.
            doubleByte = c2 == 0x24;
            c1 = 0;
            c2 = 0;
        } else if (doubleByte) {
            wr.put((c1 + 1) / 2 + (c1 <= 0x5E ? 0x70 : 0xB0));
            wr.put(c2 + (c1 % 2 == 0 ? 0x7E : (c2 <= 0x5F ? 0x1F : 0x20)));
            c1 = c3;
            c2 = 0;
        } else {
            if (c1 == 0x0A) {
                wr.put(0x0D);
                wr.put(0x0A);
            } else {
                wr.put(c1);
            }
            c1 = c2;
            c2 = c3;
        }
        c3 = 0;
        if (c1 == 0)
            c1 = rd.next();
    }
    return wr.take();
}

QByteArray eucToSjis(const QByteArray& in)
{
    const Table& t = table();
    ByteReader rd(in);
    ByteWriter wr(in.size());
    for (;;) {
        const int b = rd.next();
        if (b < 0x80) {
            if (b == 0x0A)
                wr.put(0x0D);
            wr.put(b);
            if (b == 0)
                break;
            continue;
        }
        if (b == 0x8E) {
            // Half-width katakana keeps its single Shift_JIS byte.
            const int b2 = rd.next();
            wr.put(b2 >= 0xA1 && b2 <= 0xDF ? b2 : kBadChar);
            continue;
        }
        if (b == 0x8F) {
            // A JIS X 0212 character: the prefix and up to two trail bytes.
            for (int k = 0; k < 2 && rd.peek() >= 0xA1 && rd.peek() <= 0xFE; ++k)
                rd.next();
            wr.put(kBadChar);
            continue;
        }
        const int r = b - 0xA1;
        const int c = rd.next() - 0xA1;
        if (r >= 0 && r < kFilled && c >= 0 && c < kFilled) {
            const int code = t[static_cast<std::size_t>(r * kSide + c)];
            wr.put(code >> 8);
            wr.put(code);
        } else {
            wr.put(kBadChar);
        }
    }
    return wr.take();
}

namespace {

QString decodeEuc(const QByteArray& file, const std::function<void()>& pass)
{
    QByteArray sjis = eucToSjis(file);
    pass();
    // The terminating 0 byte would make an empty page read as non-empty
    // text and could end up in a value cut at the end of the page.
    sjis.chop(1);
    return cp932::decode(sjis);
}

// What decodeEuc makes of a page without a byte above 0x7F: the same
// characters, each LF as CR LF; in one pass over the bytes before its 0 byte.
QString decodeSevenBit(QByteArrayView bytes)
{
    QString out(bytes.size() + bytes.count('\n'), Qt::Uninitialized);
    auto* o = reinterpret_cast<char16_t*>(out.data());
    for (const char b : bytes) {
        if (b == '\n')
            *o++ = u'\r';
        *o++ = static_cast<char16_t>(b);
    }
    return out;
}

bool hasBadChar(const QString& text)
{
    return text.contains(QChar(QChar::ReplacementCharacter));
}

// The bytes [from, to) of the page are read and no more needed.
using Release = std::function<void(qsizetype, qsizetype)>;

// A page decoded in slices of about kSlice bytes, each cut before a byte
// below `starts`, which begins a character whatever came before it, so that
// the slices give the same text as the whole. Each slice is released once
// decoded: the page's bytes and its text are never both whole in memory. The
// text is reserved at a unit per byte (it grows past that only for the LFs
// of a seven-bit page, which become CR LF); pages of it never
// written cost nothing.
constexpr qsizetype kSlice = 1 << 20;

template <class Decode>
QString decodeInSlices(QByteArrayView bytes, unsigned char starts, const Release& release, Decode decode)
{
    if (!release || bytes.size() <= kSlice)
        return decode(bytes);
    QString out;
    out.reserve(bytes.size());
    for (qsizetype from = 0; from < bytes.size();) {
        qsizetype to = bytes.size();
        if (from + kSlice < to) {
            qsizetype cut = from + kSlice;
            while (cut > from && static_cast<unsigned char>(bytes[cut]) >= starts)
                --cut;
            if (cut > from)
                to = cut;
        }
        out += decode(bytes.sliced(from, to - from));
        release(from, to);
        from = to;
    }
    return out;
}

QString decodeSjis(QByteArrayView bytes)
{
    return cp932::decode(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

DecodedPage decodeDetected(
    const QByteArray& file, const std::function<void()>& onPass, const Release& release = {})
{
    const auto pass = [&onPass] {
        if (onPass)
            onPass();
    };
    const Detection d = detect(file);
    if (d.fullScan)
        pass();
    // The byte scan read the whole page: its memory goes back before the text is made.
    if (release)
        release(0, file.size());
    switch (d.encoding) {
    case PageEncoding::ShiftJis: {
        // Below 0x40 is never a trail byte.
        QString text = decodeInSlices(file, 0x40, release, decodeSjis);
        // The scan takes a first 0x8E (EUC-JP's half-width kana prefix) for a
        // Shift_JIS lead: a guess that does not decode yields to one that does.
        if (d.guessed && hasBadChar(text)) {
            QString other = decodeEuc(file, pass);
            if (!hasBadChar(other))
                return { PageEncoding::EucJp, std::move(other) };
        }
        return { PageEncoding::ShiftJis, std::move(text) };
    }
    case PageEncoding::Utf8: {
        QByteArrayView bytes(file);
        if (hasUtf8Bom(file))
            bytes = bytes.sliced(3);
        const qsizetype skipped = file.size() - bytes.size();
        const Release shifted = release ? Release([&release, skipped](qsizetype from, qsizetype to) {
            release(from + skipped, to + skipped);
        })
                                        : Release();
        // Below 0x80 is never inside a sequence.
        return { PageEncoding::Utf8,
            decodeInSlices(bytes, 0x80, shifted, [](QByteArrayView b) { return QString::fromUtf8(b); }) };
    }
    case PageEncoding::Iso2022Jp: {
        const QByteArray sjis = iso2022ToSjis(file);
        pass();
        return { PageEncoding::Iso2022Jp, cp932::decode(sjis) };
    }
    case PageEncoding::EucJp: {
        if (d.sevenBit) {
            const qsizetype nul = file.indexOf('\0');
            if (release)
                release(0, file.size());
            // Every byte is a character of its own.
            QString text = decodeInSlices(
                QByteArrayView(file).first(nul < 0 ? file.size() : nul), 0x80, release, decodeSevenBit);
            pass(); // where the converter would yield between its two steps
            return { PageEncoding::EucJp, std::move(text) };
        }
        QString text = decodeEuc(file, pass);
        if (d.guessed && hasBadChar(text)) {
            QString other = cp932::decode(file);
            if (!hasBadChar(other))
                return { PageEncoding::ShiftJis, std::move(other) };
        }
        return { PageEncoding::EucJp, std::move(text) };
    }
    }
    return { d.encoding, {} };
}

} // namespace

PageEncoding detectEncoding(const QByteArray& file)
{
    const Detection d = detect(file);
    return d.guessed ? decodeDetected(file, {}).encoding : d.encoding;
}

QString decodePage(const QByteArray& file, const std::function<void()>& onPass)
{
    return decodeDetected(file, onPass).text;
}

DecodedPage decodePageBytes(const QByteArray& file)
{
    return decodeDetected(file, {});
}

QString loadPageText(const QString& path)
{
    QString text;
    {
        // A file that cannot be read is decoded as an empty one.
        ReadOnceFile file(path);
        text = decodeDetected(file.bytes(), {}, [&file](qsizetype from, qsizetype to) {
            file.release(from, to);
        }).text;
    }
    if (!path.isEmpty())
        QFile::remove(path);
    return text;
}

} // namespace qb::crawler
