#pragma once

// Two hostile pages that once made the scan quadratic, for the scan tests and
// the scan benchmark. Both are plain ASCII of about `chars` characters.

#include <QString>

namespace qb::test {

// Anchors with no "<" between them: every label ran on to the single "</a>"
// at the very end of the page.
QString labelsToTheEnd(qsizetype chars);
// Unquoted "href=" values with no delimiter between them: every value ran on
// to the one space near the end of the page.
QString valuesToTheEnd(qsizetype chars);

} // namespace qb::test
