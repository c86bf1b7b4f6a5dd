#pragma once

#include <QList>
#include <QStringView>

namespace qb::crawler {

// The URLs of a srcset value ("s.jpg 480w, l.jpg 1080w", "a.png, a@2x.png 2x"),
// in order, split the way a browser splits them: a URL runs to the next white
// space, so it may hold commas, and commas at its end close its candidate.
// A candidate whose descriptors a browser refuses ("2x 3x", "0w", "-1x",
// "100h" without a width, "big") is left out, as the browser leaves it.
QList<QStringView> srcsetUrls(QStringView value);

} // namespace qb::crawler
