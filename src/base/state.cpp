#include "base/state.h"

namespace qb {

void growLinkTable(LinkTable& t)
{
    const auto want = static_cast<std::size_t>(t.count) + 1;
    if (t.links.size() != want)
        t.links.resize(want);
}

std::vector<FileJob> entriesOf(
    const ListRows& rows, std::size_t from, bool tickedOnly, const QString& referer)
{
    std::vector<FileJob> out;
    for (std::size_t i = from; i < rows.rows.size(); ++i) {
        const ListRow& r = rows.rows[i];
        if (!tickedOnly || r.ticked)
            out.push_back({ r.url, referer });
    }
    return out;
}

} // namespace qb
