/*
 * Fills the list with the files of one page and clears page ticks. A page's children are an index
 * range in the link table; rebuildFileList walks it and hands each record of the chosen type to
 * listFile, which picks the icon. It only appends, so typeBoxClicked empties the list first.
 */
#include "views/filelist.h"

#include "base/linkkind.h"
#include "base/vocab.h"

#include <QFileInfo>

namespace qb::views {

void typeBoxClicked(Ctx& ctx, const QString& fileType)
{
    Shared& s = ctx.s;
    s.fileType = fileType;
    clearRows(s.rows, ctx.p.list);
    clearPageTicks(s);
    // rebuildFileList only ever enables this command, so it has to go off here to stay off when no
    // file matches.
    ctx.p.commands.setEnabled(Command::FileBegin, false);
    if (s.has(flag::resultsReady))
        rebuildFileList(ctx, ctx.hooks.shownPage());
}

RowId listFile(Ctx& ctx, const LinkRecord& r)
{
    RowIcon icon = RowIcon::Waiting;
    if (ctx.hooks.transferOf(r.url))
        icon = RowIcon::Travelling;
    else if (!ctx.s.str.storeFolder.isEmpty())
        // A file of no bytes is a leftover a run may replace, not a stored file.
        if (const QString path = ctx.hooks.pathOf(ctx.s, r.url); !path.isEmpty()) {
            const QFileInfo f(path);
            if (f.isFile() && f.size() > 0)
                icon = RowIcon::Stored;
        }
    return addRow(ctx.s.rows, ctx.p.list, r.title.isEmpty() ? QStringLiteral("-") : r.title, r.url, icon);
}

void rebuildFileList(Ctx& ctx, int link)
{
    const auto& links = ctx.s.table.links;
    if (link < 0 || static_cast<std::size_t>(link) >= links.size())
        return;
    const LinkRecord& page = links[static_cast<std::size_t>(link)];
    // Without this check a range of 0 to 0 would test link 0 as a child.
    if (page.firstChild == 0)
        return;
    const QString& type = ctx.s.fileType;
    // lastChild is inclusive: 1 to 6 tests six links.
    for (int i = page.firstChild; i <= page.lastChild && static_cast<std::size_t>(i) < links.size(); ++i) {
        const LinkRecord& r = links[static_cast<std::size_t>(i)];
        if (!listsAsFile(r, type))
            continue;
        listFile(ctx, r);
        ctx.p.commands.setEnabled(Command::FileBegin, true);
    }
}

void clearPageTicks(Shared& s)
{
    for (LinkRecord& r : s.table.links)
        r.ticked = 0;
}

} // namespace qb::views
