#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace qb::crawler {

// The string literals of a script ('...', "..." and `...`), with their
// escapes undone ("https:\/\/h\/a.jpg" is "https://h/a.jpg", "\u002F" is
// "/"), in order; comments hold none. A literal longer than maxLength, or one
// that a line break or the end of the text leaves open, is passed over. JSON is
// a script for this: its keys and values are literals too.
QList<QString> scriptStrings(QStringView code, qsizetype maxLength);

// Whether a value read out of a script names a file of one of the named
// types (not "other"): its spelling at the end of a path whose last name has
// a dot in it ("a.jpg", "/p/b.JPEG?x=1"), so that "image/jpeg" or a bare
// "jpg" is not.
bool namesKnownFile(QStringView url);

} // namespace qb::crawler
