#pragma once

// The other two Japanese encodings, made from Shift_JIS bytes, for test pages
// and benchmark pages.

#include <QByteArray>

namespace qb::test {

// ASCII stays; double-byte characters become EUC-JP pairs, half-width
// katakana 0x8E and its byte.
QByteArray sjisToEucJp(const QByteArray& sjis);
// ASCII stays; runs of double-byte characters go between ESC $ B and ESC ( B,
// half-width katakana as 7-bit bytes after ESC ( I.
QByteArray sjisToIso2022Jp(const QByteArray& sjis);

} // namespace qb::test
