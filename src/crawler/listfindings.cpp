#include "crawler/listfindings.h"

#include "base/linkkind.h"
#include "base/vocab.h"
#include "crawler/crawlstate.h"
#include "views/filelist.h"

#include <vector>

namespace qb::crawler {

void showPageChildren(Ctx& ctx)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    const int cur = ctx.own.frontier.cursor();
    if (cur < 0 || static_cast<std::size_t>(cur) >= s.table.links.size())
        return;
    const int first = s.table.links[static_cast<std::size_t>(cur)].firstChild;
    const int last = s.table.links[static_cast<std::size_t>(cur)].lastChild;
    if (first == 0)
        return;

    const bool automatic = s.has(flag::autoMode);
    std::vector<int>& nodeLink = s.table.nodeLink;
    // The nodes that stand for the scanned page. Nodes added below stand for
    // its children, never for the page itself, so the set stays the same for
    // every child; finding it once keeps a page of many links linear.
    std::vector<int> parents;
    if (!automatic) {
        const int count = p.tree.nodeCount();
        for (int j = 0; j < count; ++j)
            if (static_cast<std::size_t>(j) < nodeLink.size() && nodeLink[static_cast<std::size_t>(j)] == cur)
                parents.push_back(j + 1);
    }

    for (int i = first; i <= last && static_cast<std::size_t>(i) < s.table.links.size(); ++i) {
        const LinkRecord& r = s.table.links[static_cast<std::size_t>(i)];
        if (walksAsPage(r)) {
            if (automatic)
                continue;
            const QString& text = r.title.isEmpty() ? r.url : r.title;
            for (const int parent : parents) {
                p.tree.addNode(parent, text, NodeIcon::Found);
                p.tree.setExpanded(parent, true);
                const int nodes = p.tree.nodeCount();
                nodeLink.resize(static_cast<std::size_t>(nodes));
                nodeLink.back() = i;
            }
        } else if (listsAsFile(r, s.fileType)) {
            views::listFile(ctx.views, r);
            if (!s.sw.automatic && !s.sw.treeChecks)
                p.commands.setEnabled(Command::FileBegin, true);
        }
    }
}

} // namespace qb::crawler
