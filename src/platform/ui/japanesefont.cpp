/*
 * Finds a font family that covers Japanese and applies it to fonts and to rich-text tooltips.
 */
#include "platform/ui/japanesefont.h"

#include <QFontDatabase>
#include <QList>
#include <QStringList>
#include <QToolTip>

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

QString japaneseTip(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    QString family = japaneseFamily(QToolTip::font());
    // The name stands in single quotes inside a double-quoted attribute, so characters that would
    // end either, or start a tag or entity, are dropped.
    family.remove(u'\'').remove(u'"').remove(u'<').remove(u'>').remove(u'&');
    return QStringLiteral("<div style=\"white-space:pre; font-family:'%1'\">").arg(family)
        + plain.toHtmlEscaped() + QStringLiteral("</div>");
}

} // namespace qb
