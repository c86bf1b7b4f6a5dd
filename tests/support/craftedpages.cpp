/*
 * Repeats one anchor fragment to the wanted length, then closes the anchor once.
 */
#include "craftedpages.h"

namespace qb::test {

QString labelsToTheEnd(qsizetype chars)
{
    QString t = QStringLiteral("<a ");
    // The length is tested before appending, so the result runs slightly past chars.
    for (int i = 0; t.size() < chars; ++i)
        t += QStringLiteral("href=\"p%1.html\">x ").arg(i);
    return t + QStringLiteral("</a>");
}

QString valuesToTheEnd(qsizetype chars)
{
    QString t = QStringLiteral("<a ");
    t.reserve(chars + 16);
    while (t.size() < chars)
        t += QStringLiteral("href=");
    return t + QStringLiteral("x.html >x</a>");
}

} // namespace qb::test
