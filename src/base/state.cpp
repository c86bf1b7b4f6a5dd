#include "base/state.h"

namespace qb {

void growLinkTable(LinkTable& t)
{
    const auto want = static_cast<std::size_t>(t.count) + 1;
    if (t.links.size() != want)
        t.links.resize(want);
}

} // namespace qb
