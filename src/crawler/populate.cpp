#include "crawler/populate.h"

namespace qb::crawler {
void showPageChildren(Ctx&) {}
} // namespace qb::crawler
