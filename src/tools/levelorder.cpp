/*
 * Copies the link table breadth first, with the output vector serving as its own queue: each pass
 * walks one finished level and appends the next behind it. pos records which live entries are
 * already out, so overlapping or circular child ranges still come to an end.
 */
#include "tools/levelorder.h"

#include <algorithm>

namespace qb::tools {

std::vector<LinkRecord> levelOrderCopy(const LinkTable& t, std::vector<int>* positions)
{
    const int count = std::min(t.count, static_cast<int>(t.links.size()));
    std::vector<LinkRecord> out;
    std::vector<int> pos(static_cast<std::size_t>(std::max(count, 0)), -1);
    if (count > 0) {
        out.reserve(static_cast<std::size_t>(count));
        const auto copy = [&](int live) {
            LinkRecord r = t.links[static_cast<std::size_t>(live)];
            r.ticked = 0;
            pos[static_cast<std::size_t>(live)] = static_cast<int>(out.size());
            out.push_back(std::move(r));
        };
        copy(0);
        std::size_t levelStart = 0;
        std::size_t levelSize = 1;
        while (levelSize > 0) {
            const std::size_t levelEnd = levelStart + levelSize;
            const std::size_t nextLevelStart = out.size();
            for (std::size_t i = levelStart; i < levelEnd; ++i) {
                // Still live indices here; renumbered below.
                const int first = std::max(out[i].firstChild, 1);
                // Both ends are clamped to the table, and entry 0 is never taken as a child; a
                // reversed range simply copies nothing.
                const int last = std::min(out[i].lastChild, count - 1);
                const bool hasChildren = out[i].firstChild != 0;
                out[i].firstChild = 0;
                out[i].lastChild = 0;
                if (!hasChildren)
                    continue;
                const std::size_t before = out.size();
                for (int j = first; j <= last; ++j)
                    if (pos[static_cast<std::size_t>(j)] < 0)
                        copy(j);
                // If entry 0 has live children 3..4, they land at 1 and 2 and its range becomes
                // 1..2. When earlier pages took all of them, the range stays 0, meaning no
                // children.
                if (out.size() > before) {
                    out[i].firstChild = static_cast<int>(before);
                    out[i].lastChild = static_cast<int>(out.size() - 1);
                }
            }
            levelStart = nextLevelStart;
            levelSize = out.size() - nextLevelStart;
        }
    }
    if (positions)
        *positions = std::move(pos);
    return out;
}

} // namespace qb::tools
