#include "japanese.h"

#include <utility>

namespace qb::test {

namespace {

bool isLead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isHalfKana(unsigned char b)
{
    return b >= 0xA1 && b <= 0xDF;
}

// JIS X 0208 row and cell bytes of a Shift_JIS pair.
std::pair<char, char> jis(int s1, int s2)
{
    int j1 = (s1 <= 0x9F ? s1 - 0x71 : s1 - 0xB1) * 2 + 1;
    if (s2 > 0x7F)
        --s2;
    int j2 = s2 - 0x1F;
    if (s2 >= 0x9E) {
        ++j1;
        j2 = s2 - 0x7D;
    }
    return { static_cast<char>(j1), static_cast<char>(j2) };
}

enum class Mode { Ascii, Kanji, Kana };

QByteArray convert(const QByteArray& in, bool iso)
{
    QByteArray out;
    out.reserve(in.size() + in.size() / 8);
    Mode mode = Mode::Ascii;
    auto enter = [&](Mode m) {
        if (!iso || m == mode)
            return;
        out += m == Mode::Kanji ? "\x1b$B" : m == Mode::Kana ? "\x1b(I" : "\x1b(B";
        mode = m;
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (isLead(b) && i + 1 < in.size()) {
            enter(Mode::Kanji);
            const auto [j1, j2] = jis(b, static_cast<unsigned char>(in[++i]));
            out += iso ? j1 : static_cast<char>(j1 | 0x80);
            out += iso ? j2 : static_cast<char>(j2 | 0x80);
        } else if (isHalfKana(b)) {
            enter(Mode::Kana);
            if (iso) {
                out += static_cast<char>(b & 0x7F);
            } else {
                out += '\x8e';
                out += static_cast<char>(b);
            }
        } else {
            enter(Mode::Ascii);
            out += static_cast<char>(b);
        }
    }
    enter(Mode::Ascii);
    return out;
}

} // namespace

QByteArray sjisToEucJp(const QByteArray& sjis)
{
    return convert(sjis, false);
}
QByteArray sjisToIso2022Jp(const QByteArray& sjis)
{
    return convert(sjis, true);
}

} // namespace qb::test
