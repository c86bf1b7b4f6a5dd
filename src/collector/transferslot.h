#pragma once

#include "collector/bodydecoder.h"
#include "collector/httprequest.h"

#include <memory>
#include <optional>

// What one socket's transfer keeps between its events beyond the response
// reader and the attempt's file.
namespace qb::collector {

// Bytes taken from the socket at a time.
inline constexpr qint64 kBlockBytes = 512 * 1024;

struct Wire {
    // The block buffer, made on the first read and kept for the socket's
    // life: every block of every file is read into it and written from it.
    std::unique_ptr<char[]> block;
    std::optional<RangeAsk> ask; // the rest of a kept part asked for
    qint64 askTotal = -1; // the whole file's size the kept part expects; -1 = not known
    bool startedOver = false; // asked again without a range: the answer did not fit the kept part
    std::unique_ptr<BodyDecoder> decoder; // a body in gzip or deflate
    quint64 serial = 0; // counts attempts, so a read loop notices one ending under it
};

} // namespace qb::collector
