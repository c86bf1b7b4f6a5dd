/*
 * Fits the link table to its count, dropping surplus entries too, and maps tree nodes to links.
 */
#include "app/base/state.h"

namespace qb {

void growLinkTable(LinkTable& t)
{
    const auto want = static_cast<std::size_t>(t.count) + 1;
    if (t.links.size() != want)
        t.links.resize(want);
}

int linkOfNode(const LinkTable& t, int node)
{
    // With three entries, nodes 0 and 4 give -1, and node 3 reads index 2.
    if (node < 1 || static_cast<std::size_t>(node) > t.nodeLink.size())
        return -1;
    return t.nodeLink[static_cast<std::size_t>(node - 1)];
}

} // namespace qb
