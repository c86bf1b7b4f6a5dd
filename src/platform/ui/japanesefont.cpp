#include "platform/ui/japanesefont.h"

#include <QFontDatabase>
#include <QList>
#include <QStringList>

namespace qb {

QString japaneseFamily(const QFont& font)
{
    if (QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::Japanese))
        return font.family();
    return QFontDatabase::families(QFontDatabase::Japanese).value(0, font.family());
}

QFont inJapaneseFamily(QFont font)
{
    font.setFamilies({ japaneseFamily(font), font.family() });
    return font;
}

} // namespace qb
