#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text <-> Windows code page 932 bytes, through the C library's iconv, which
// follows the code page exactly (control bytes, vendor rows, fallbacks).
namespace qb::cp932 {

// Invalid or incomplete byte sequences become U+FFFD, one per bad byte.
QString decode(const QByteArray& bytes);
// Characters the code page cannot hold become "?".
QByteArray encode(QStringView text);

} // namespace qb::cp932
