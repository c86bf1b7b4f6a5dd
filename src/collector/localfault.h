#pragma once

#include "base/failreason.h"
#include "collector/attemptfile.h"

#include <QString>

// Why the local side could not take a file, named by its real cause: the
// fault a write step reported and the system's error number that came with it.
namespace qb::collector {

// target: where the whole body was to go; url: the file's URL.
FailReason localFaultOf(WriteFault fault, int err, const QString& target, const QString& url);

} // namespace qb::collector
