/*
 * Sizes the link table and recognises page URLs by their endings.
 */
#include "app/state.h"

namespace qb {

void growLinkTable(LinkTable& t)
{
    // One record beyond count, so an empty table still has links[0].
    const auto want = static_cast<std::size_t>(t.count) + 1;
    if (t.links.size() != want)
        t.links.resize(want);
}

bool isPageUrl(QStringView url)
{
    const QString u = url.toString().toLower();
    return u.endsWith(u'/') || u.endsWith(u".htm") || u.endsWith(u".html") || u.endsWith(u".shtml");
}

} // namespace qb
