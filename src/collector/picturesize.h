#pragma once

#include <QByteArrayView>

#include <optional>

// The width and height a picture's header gives, for the minimum size filter.
namespace qb::collector {

struct PictureSize {
    int width = 0;
    int height = 0;
};

// What the first bytes of a file say: a JPEG, PNG, GIF or WebP picture (0 x 0
// = its size is not known: the header lies beyond them or is damaged), or no
// picture at all (none).
std::optional<PictureSize> pictureSizeOf(QByteArrayView head);

} // namespace qb::collector
