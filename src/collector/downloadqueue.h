#pragma once

#include "app/base/ctx.h"

namespace qb::collector {

void beginStoring(Ctx& ctx);
void buildFileQueue(Ctx& ctx);
void dispatchTick(Ctx& ctx);
void startTransfer(Ctx& ctx, int k);
void transferEnded(Ctx& ctx);
void finishStoringRun(Ctx& ctx);

} // namespace qb::collector
