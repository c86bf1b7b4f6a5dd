#include "base/useragent.h"

namespace qb {

bool usableUserAgent(QStringView text)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return false;
    return true;
}

} // namespace qb
