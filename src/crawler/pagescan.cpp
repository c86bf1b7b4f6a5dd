#include "crawler/pagescan.h"

namespace qb::crawler {
ScanEnd scanPage(Ctx&) { return ScanEnd::Done; }
} // namespace qb::crawler
