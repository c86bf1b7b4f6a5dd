#pragma once

#include "base/state.h"

namespace qb::collector {

// "ファイル" N "/" M tail: N files stored of the M the batch (or run) counts.
inline QString completionText(const Downloads& d, const QString& tail)
{
    return QStringLiteral(u"ファイル") + QString::number(d.storedTotal) + u'/' + QString::number(d.batchTotal)
        + tail;
}

} // namespace qb::collector
