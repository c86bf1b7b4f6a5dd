/*
 * Sorts URLs by the characters they end in, as a page or as a file of one of the listed types;
 * nothing is fetched or parsed.
 */
#include "app/base/urlkind.h"

#include <algorithm>

namespace qb {

QStringList fileTypeNames()
{
    QStringList names;
    for (QStringView t : kFileTypes)
        names << t.toString();
    return names;
}

bool isPageUrl(QStringView url)
{
    const QString u = url.toString().toLower();
    return u.endsWith(u'/') || u.endsWith(u".htm") || u.endsWith(u".html") || u.endsWith(u".shtml");
}

bool matchesFileType(QStringView url, QStringView fileType)
{
    // Three characters are compared, lowered, so "a/PHOTO.JPG" gives "jpg"; fileType is not
    // lowered and has to arrive in lower case.
    const QString tail = url.right(3).toString().toLower();
    if (tail == fileType)
        return true;
    if (fileType != kOtherType)
        return false;
    return std::none_of(kFileTypes.begin(), kFileTypes.end() - 1, [&](QStringView t) { return tail == t; });
}

bool isListFile(QStringView url, QStringView fileType)
{
    return !url.contains(u'?') && !isPageUrl(url) && matchesFileType(url, fileType);
}

QString stripLineBreaks(QStringView text)
{
    QString t = text.toString();
    t.remove(u'\r');
    t.remove(u'\n');
    return t;
}

} // namespace qb
