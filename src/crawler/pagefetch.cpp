#include "crawler/pagefetch.h"

namespace qb::crawler {
void pageFetchProgress(Ctx&, const FetchReport&) {}
void pageFetchComplete(Ctx&, const FetchReport&) {}
} // namespace qb::crawler
