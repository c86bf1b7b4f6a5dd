#pragma once

#include <QByteArrayView>

// Space and tab: the blanks around the values of header lines and of
// robots.txt lines.
namespace qb {

inline bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// v without spaces and tabs at either end.
inline QByteArrayView trimSpaceOrTab(QByteArrayView v)
{
    while (!v.isEmpty() && isSpaceOrTab(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isSpaceOrTab(v.back()))
        v.chop(1);
    return v;
}

} // namespace qb
