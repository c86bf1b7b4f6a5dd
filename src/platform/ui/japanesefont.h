#pragma once

#include <QFont>
#include <QString>

namespace qb {

// A family that has Japanese: font's own when it has, else the first the
// system offers. The toolkit picks a font per script, so in a font without
// Japanese a number or a space after kana draws in another font than one
// after kanji or Latin; one family for the whole text draws them alike.
QString japaneseFamily(const QFont& font);

// font, drawn in japaneseFamily first.
QFont inJapaneseFamily(QFont font);

// A plain tooltip text as rich text drawn in the tooltips' Japanese family,
// its lines kept; empty stays empty (no tip).
QString japaneseTip(const QString& plain);

} // namespace qb
