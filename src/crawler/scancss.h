#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace qb::crawler {

// The url(...) values of a style sheet or a style attribute, in order and
// with CSS escapes undone: url(a.png), url( "b.png" ), URL('c d.png'). What a
// browser would not load is skipped: a url( never closed, an unquoted value
// holding a quote, a "(" or a control character, a string broken by a line
// end, and anything inside a comment or a string. So is an empty value, one
// that starts with "#" (a part of the document, not a file), and one longer
// than maxLength (never copied whole).
QList<QString> cssUrls(QStringView css, qsizetype maxLength);

} // namespace qb::crawler
