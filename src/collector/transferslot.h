#pragma once

#include "collector/bodydecoder.h"
#include "collector/httprequest.h"

#include <QtGlobal>

#include <memory>
#include <optional>

// What one transfer keeps between its events beyond its answer and the
// attempt's file.
namespace qb::collector {

// Body bytes taken from the fetcher at a time.
inline constexpr qint64 kBlockBytes = 1024 * 1024;

struct Wire {
    std::optional<RangeAsk> ask; // the rest of a kept part asked for
    qint64 askTotal = -1; // the whole file's size the kept part expects; -1 = not known
    bool startedOver = false; // asked again without a range: the answer did not fit the kept part
    std::unique_ptr<BodyDecoder> decoder; // a body in gzip or deflate
    quint64 serial = 0; // counts attempts, so a read loop notices one ending under it
};

} // namespace qb::collector
