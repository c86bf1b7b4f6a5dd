#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace qb::crawler {

enum class PageEncoding { ShiftJis, EucJp, Iso2022Jp, Utf8 };

// Fills the JIS X 0208 -> Shift_JIS table; called once at start-up. The
// converters build it on first use as well, so calling it again is harmless.
void buildJisToSjis();

// Shift_JIS code of JIS position (r + 0x21, c + 0x21): lead byte high, trail
// byte low. Row or cell 94 is the table's unfilled edge and gives 0; anything
// outside 0..94 gives 0 too.
std::uint16_t jisToSjis(int r, int c);

// The head of the file used for the charset tests: every line up to and
// including the first one holding "</head>" (any case), line breaks removed.
// A line ends at CR or CR LF; a lone LF stays inside its line.
QByteArray detectionText(const QByteArray& file);

// Declared euc-jp, iso-2022-jp, shift_jis/sjis, utf-8 (or a UTF-8 BOM), in
// that order; otherwise the byte scan. In the scan an ESC that comes before
// any byte 0x81..0x9F means ISO-2022-JP; otherwise valid UTF-8 holding a
// multi-byte sequence means UTF-8; otherwise a byte 0x81..0x9F means
// Shift_JIS and a file with neither is EUC-JP. When the scan's choice of
// these two does not decode without a replacement character and the other
// one does, the other one is taken.
PageEncoding detectEncoding(const QByteArray& file);

// ISO-2022-JP to Shift_JIS through the three-byte window; a LF outside
// double-byte mode becomes CR LF.
QByteArray iso2022ToSjis(const QByteArray& in);

// EUC-JP to Shift_JIS by byte pairs; LF becomes CR LF, and the output ends
// with the 0 byte that stopped the conversion (the end of the input or the
// first 0 byte in it). A pair with no table entry and a 0x8F sequence give one
// byte that decodes as U+FFFD.
QByteArray eucToSjis(const QByteArray& in);

// Detects, converts and decodes a whole page file. onPass, when given, runs
// after each full pass over the file: the byte scan that found nothing and
// each ISO-2022-JP or EUC-JP conversion (also one tried after a Shift_JIS
// guess that did not decode). The EUC-JP terminator is not part
// of the text.
QString decodePage(const QByteArray& file, const std::function<void()>& onPass = {});

struct DecodedPage {
    PageEncoding encoding;
    QString text;
};

// The same, with the encoding it took.
DecodedPage decodePageBytes(const QByteArray& file);

// Decodes the downloaded page file and deletes it. Touches nothing else, so
// a worker thread may call it.
QString loadPageText(const QString& path);

} // namespace qb::crawler
