#include "views/treeinteractions.h"

#include "base/vocab.h"
#include "platform/mouse.h"
#include "views/filelist.h"

namespace qb::views {

namespace {

void showSelected(Ctx& ctx, const QString& url)
{
    ctx.s.str.selectedUrl = url;
    ctx.p.status.setText(panel::Folder, panel::UrlPrefix + url);
}

// The node that was open closes; a failed page keeps its mark, and a page
// that was never scanned is not shown as scanned.
void closeOpenNode(TreeView& tree, int node)
{
    const NodeIcon image = tree.image(node);
    if (image == NodeIcon::OpenFetching)
        tree.setImage(node, NodeIcon::Fetching);
    else if (image == NodeIcon::OpenScanned)
        tree.setImage(node, NodeIcon::Scanned);
}

} // namespace

int linkOfNode(const Shared& s, int node)
{
    const std::vector<int>& nodeLink = s.table.nodeLink;
    if (node < 1 || static_cast<std::size_t>(node) > nodeLink.size())
        return -1;
    const int link = nodeLink[static_cast<std::size_t>(node - 1)];
    if (link < 0 || link >= s.table.count || static_cast<std::size_t>(link) >= s.table.links.size())
        return -1;
    return link;
}

void treeNodeClick(Ctx& ctx, int node)
{
    Shared& s = ctx.s;
    WindowPorts& p = ctx.p;
    const int link = linkOfNode(s, node);
    if (link < 0)
        return;
    const QString url = s.table.links[static_cast<std::size_t>(link)].url;

    // While a page step or a run works from the crawl's cursor the click only
    // shows the node's URL for now.
    const bool busy = ctx.hooks.cursorBusy();
    ctx.hooks.pageClicked({ link, url, 0, 0, node }, busy);
    showSelected(ctx, url);
    if (busy)
        return;
    // In automatic mode and while the tree shows check boxes a click only selects.
    if (s.sw.automatic || s.sw.treeChecks)
        return;

    closeOpenNode(p.tree, s.openNode);
    if (p.tree.image(node) == NodeIcon::Scanned)
        p.tree.setImage(node, NodeIcon::OpenScanned);
    s.openNode = node;

    clearRows(s.rows, p.list);
    clearPageTicks(s);
    p.list.setSorted(false);
    ctx.own.listSortToggle = 0;

    const LinkRecord& page = s.table.links[static_cast<std::size_t>(link)];
    if (s.has(flag::autoMode) || page.firstChild != 0) {
        // A scanned page lists exactly its own files.
        rebuildFileList(ctx, link);
        return;
    }
    // Not scanned yet: the crawl fetches this one link.
    ctx.hooks.fetchClickedPage();
}

void treeNodeCheck(Ctx& ctx, int node)
{
    Shared& s = ctx.s;
    const int link = linkOfNode(s, node);
    if (link < 0)
        return;
    // The stored tick decides, not the check box.
    int& ticked = s.table.links[static_cast<std::size_t>(link)].ticked;
    if (ticked == 1) {
        ticked = 0;
        return;
    }
    ticked = 1;
    if (!s.has(flag::autoMode))
        ctx.p.commands.setEnabled(Command::FileBegin, true);
}

bool opensPopup(int button)
{
    return button == mouse::Right;
}

} // namespace qb::views
