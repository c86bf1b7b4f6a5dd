#include "collector/downloadqueue.h"

namespace qb::collector {
void beginStoring(Ctx&) {}
void buildFileQueue(Ctx&) {}
void dispatchTick(Ctx& ctx) { disarm(ctx.p.fileTimer); }
void startTransfer(Ctx&, int) {}
void transferEnded(Ctx&) {}
void finishStoringRun(Ctx&) {}
} // namespace qb::collector
