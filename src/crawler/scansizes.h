#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

namespace qb::crawler {

// The URLs of files that an image names beside a larger size of itself in
// the same type, resolved against pageUrl: what is left out when only each
// image's largest size is stored. Sizes are compared within each type, so
// that whichever type is chosen, its largest size is the one kept. One image is an element's src, its lazy
// loaders' data-src, data-lazy-src and data-original, every candidate of its srcset, data-srcset and
// data-lazy-srcset, its data-large-file and data-large, and its data-orig-file and data-full; a <picture> is
// one image with its <source>s and its <img>. Larger means, in this order: the original (data-orig-file,
// data-full), the large one (data-large-file, data-large), a srcset width (the widest), a density (the
// densest, src counting as 1x). A URL that is the largest of some image is never left out.
QSet<QString> smallerSizes(QStringView html, QStringView pageUrl);

} // namespace qb::crawler
