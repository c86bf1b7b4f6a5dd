#pragma once

#include <QStringView>

namespace qb::crawler {

// Whether an attribute value that may hold anything (a lazy loader's
// data-full="...") reads as the address of a file: one word without white
// space, quotes, angle brackets, braces or backslashes; no scheme but http or
// https; and a path that holds a "/" or ends in a file extension with a letter
// in it ("big.jpg", "img/big", "//cdn/x.png", "/p?id=3"). Numbers ("1.5"),
// words ("true", "large"), JSON and "#top" do not.
bool looksLikeUrl(QStringView value);

} // namespace qb::crawler
