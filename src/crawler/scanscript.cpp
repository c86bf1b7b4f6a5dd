/*
 * Pulls the quoted strings out of script text in one forward pass, without parsing the language,
 * and tells whether such a string ends in a file name. The pass keeps a single index, which the
 * escape reader also moves, so each step must leave it just past what it consumed.
 */
#include "crawler/scanscript.h"

#include "base/hexdigit.h"
#include "base/urlkind.h"

namespace qb::crawler {

namespace {

// The hex digits at code[i, i + n) as a number, or -1.
int hexAt(QStringView code, qsizetype i, qsizetype n)
{
    // Checked before any digit is read, so an escape cut short by the end of the text gives -1.
    if (i + n > code.size())
        return -1;
    int v = 0;
    for (qsizetype k = i; k < i + n; ++k) {
        const int d = hexValue(code[k].unicode());
        if (d < 0)
            return -1;
        // "2F" gives 2, then 2 * 16 + 15 = 47, which is "/".
        v = v * 16 + d;
    }
    return v;
}

// One escape after a backslash at code[i]: the text it stands for, and i past it.
QString escapeAt(QStringView code, qsizetype& i)
{
    const QChar c = code[i];
    ++i;
    switch (c.unicode()) {
    case u'n':
        return QStringLiteral("\n");
    case u't':
        return QStringLiteral("\t");
    case u'r':
        return QStringLiteral("\r");
    case u'b':
    case u'f':
    case u'v':
    case u'0':
        return QString();
    case u'x':
        if (const int v = hexAt(code, i, 2); v >= 0) {
            i += 2;
            return QString(QChar(char16_t(v)));
        }
        // Without two hex digits only the letter is kept and i stays right after it, so "\xZZ"
        // reads as "xZZ".
        return QStringLiteral("x");
    case u'u':
        if (const int v = hexAt(code, i, 4); v >= 0) {
            i += 4;
            return QString(QChar(char16_t(v)));
        }
        return QStringLiteral("u");
    case u'\r':
    case u'\n':
        return QString(); // a continued line
    default:
        return QString(c); // \/ \' \" \\ and the rest
    }
}

} // namespace

QList<QString> scriptStrings(QStringView code, qsizetype maxLength)
{
    QList<QString> out;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = code[i];
        if (c == u'/' && i + 1 < n && code[i + 1] == u'/') {
            const qsizetype nl = code.indexOf(u'\n', i + 2);
            i = nl < 0 ? n : nl + 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && code[i + 1] == u'*') {
            const qsizetype end = code.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c != u'"' && c != u'\'' && c != u'`') {
            ++i;
            continue;
        }
        // A literal: read to its closing quote, keeping at most maxLength characters.
        QString lit;
        // Once a literal is too long, whole stays false, but reading goes on to the closing quote;
        // otherwise its tail would be taken for code.
        bool whole = true;
        bool closed = false;
        ++i;
        while (i < n) {
            const QChar d = code[i];
            if (d == c) {
                closed = true;
                ++i;
                break;
            }
            if ((d == u'\n' || d == u'\r') && c != u'`')
                break; // left open: what follows is code again
            // A backslash that ends the text has nothing after it to escape, so it counts as an
            // ordinary character and escapeAt never reads past the end.
            if (d != u'\\' || i + 1 >= n) {
                if (whole && lit.size() < maxLength)
                    lit += d;
                else
                    whole = false;
                ++i;
                continue;
            }
            ++i;
            const QString piece = escapeAt(code, i);
            if (whole && lit.size() + piece.size() <= maxLength)
                lit += piece;
            else
                whole = false;
        }
        if (closed && whole && !lit.isEmpty())
            out << lit;
    }
    return out;
}

bool namesKnownFile(QStringView url)
{
    if (namedTypeOf(url).isEmpty())
        return false;
    const QStringView path = pathPartOf(url);
    // With no slash lastIndexOf gives -1, so the slice starts at 0 and takes the whole path.
    return path.sliced(path.lastIndexOf(u'/') + 1).contains(u'.');
}

} // namespace qb::crawler
