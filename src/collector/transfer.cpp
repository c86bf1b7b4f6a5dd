#include "collector/transfer.h"

namespace qb::collector {
void connectSocket(Ctx&, int) {}
void socketConnected(Ctx&, int) {}
void socketData(Ctx&, int) {}
void socketClosed(Ctx&, int) {}
void socketError(Ctx&, int, int) {}
void transferFailed(Ctx&, int) {}
void abandonAttempt(Ctx&, int) {}
} // namespace qb::collector
