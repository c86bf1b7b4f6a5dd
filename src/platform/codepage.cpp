#include "platform/codepage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace qb::cp932 {

namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

const iconv_t kNoConv = reinterpret_cast<iconv_t>(-1);

// One converter per direction, opened on first use and kept for the thread:
// opening a converter costs far more than a short conversion.
class Converter {
public:
    Converter(const char* to, const char* from)
        : cd_(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (cd_ != kNoConv)
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != kNoConv; }
    iconv_t reset()
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

private:
    iconv_t cd_;
};

Converter& decoder()
{
    thread_local Converter c(kUtf16, "CP932");
    return c;
}

Converter& encoder()
{
    thread_local Converter c("CP932", kUtf16);
    return c;
}

constexpr char16_t kReplacement = 0xFFFD;

// Single bytes that are neither a character nor a lead byte in code page 932.
constexpr bool neverStarts(unsigned char b)
{
    return b == 0x80 || b == 0xA0 || b >= 0xFD;
}

// Without the converter (no gconv modules installed) ASCII still passes.
QString decodeAsciiOnly(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = b < 0x80 ? QChar(b) : QChar(kReplacement);
    }
    return out;
}

QByteArray encodeAsciiOnly(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        out += u < 0x80 ? static_cast<char>(u) : '?';
    }
    return out;
}

} // namespace

QString decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    Converter& conv = decoder();
    if (!conv.ok())
        return decodeAsciiOnly(bytes);
    iconv_t cd = conv.reset();

    // Every code page 932 character is one or two bytes and one UTF-16 unit,
    // so the output never has more units than the input has bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* dst = reinterpret_cast<char*>(out.data());
    size_t dstLeft = static_cast<size_t>(out.size()) * sizeof(char16_t);

    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG || dstLeft < sizeof(char16_t))
            break; // cannot happen by the bound above; keep what we have
        // An invalid or truncated sequence: replace its first byte and go on
        // with the next, which may start a valid character. Bytes that start
        // nothing are replaced here without another converter call, so junk
        // input stays cheap. The code page has no shift state to reset.
        do {
            const char16_t r = kReplacement;
            memcpy(dst, &r, sizeof r);
            dst += sizeof r;
            dstLeft -= sizeof r;
            ++in;
            --inLeft;
        } while (inLeft > 0 && neverStarts(static_cast<unsigned char>(*in)));
    }
    out.truncate((dst - reinterpret_cast<char*>(out.data())) / static_cast<qsizetype>(sizeof(char16_t)));
    return out;
}

QByteArray encode(QStringView text)
{
    if (text.isEmpty())
        return {};
    Converter& conv = encoder();
    if (!conv.ok())
        return encodeAsciiOnly(text);
    iconv_t cd = conv.reset();

    // At most two bytes per UTF-16 unit.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.data()));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());

    while (inLeft >= sizeof(char16_t)) {
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG || dstLeft < 1)
            break;
        // Skip one character: a surrogate pair counts as one, a lone
        // surrogate or a unit the code page lacks as one.
        size_t skip = sizeof(char16_t);
        char16_t u;
        memcpy(&u, in, sizeof u);
        if (QChar::isHighSurrogate(u) && inLeft >= 2 * sizeof(char16_t)) {
            char16_t low;
            memcpy(&low, in + sizeof u, sizeof low);
            if (QChar::isLowSurrogate(low))
                skip = 2 * sizeof(char16_t);
        }
        *dst++ = '?';
        --dstLeft;
        in += skip;
        inLeft -= skip;
    }
    out.truncate(dst - out.data());
    return out;
}

} // namespace qb::cp932
