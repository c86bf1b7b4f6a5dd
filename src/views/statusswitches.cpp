#include "views/statusswitches.h"

#include "base/switches.h"
#include "base/vocab.h"
#include "views/filelist.h"

namespace qb::views {

namespace {

void goAutomatic(Ctx& ctx)
{
    WindowPorts& p = ctx.p;
    ctx.s.set(flag::autoMode);
    setSwitches(ctx.s, ctx.p.status, { .automatic = true });
    p.tree.setCheckBoxes(false);
    p.list.setCheckBoxes(false);
    // The link table stays; the tree and its map start again with the next crawl.
    p.tree.clear();
    ctx.s.table.nodeLink.clear();
    clearRows(ctx.s.rows, p.list);
    p.commands.setEnabled(Command::FileBegin, false);
}

void showTreeChecks(Ctx& ctx)
{
    WindowPorts& p = ctx.p;
    setSwitches(ctx.s, ctx.p.status, { .treeChecks = true });
    p.tree.setCheckBoxes(true);
    p.list.setCheckBoxes(false);
    // The list keeps its rows: a run over ticked pages starts its own.
    // Page ticks start from nothing each time the boxes appear.
    clearPageTicks(ctx.s);
}

// The rows stay as they are, with fresh, unticked boxes.
void showListChecks(Ctx& ctx)
{
    WindowPorts& p = ctx.p;
    setSwitches(ctx.s, ctx.p.status, { .listChecks = true });
    untickRows(ctx.s.rows);
    p.list.setCheckBoxes(true);
    p.tree.setCheckBoxes(false);
    if (ctx.s.rows.isEmpty())
        return;
    clearPageTicks(ctx.s);
    p.commands.setEnabled(Command::FileBegin, true);
}

} // namespace

void statusPanelClick(Ctx& ctx, int panel)
{
    Shared& s = ctx.s;
    const Switches sw = s.sw;
    if (panel == panel::Mode && !sw.automatic) {
        goAutomatic(ctx);
        return;
    }
    const bool manualSwitch = panel == panel::Mode
        || (!sw.automatic && (panel == panel::TreeChecks || panel == panel::ListChecks));
    if (!manualSwitch)
        return;
    // Every manual-mode switch ends the walk by itself; a run reads the bit at its next step.
    s.clear(flag::autoMode);
    if (panel == panel::Mode) {
        setSwitches(ctx.s, ctx.p.status, {});
    } else if (panel == panel::TreeChecks) {
        if (sw.treeChecks) {
            setSwitches(ctx.s, ctx.p.status, { .listChecks = sw.listChecks });
            ctx.p.tree.setCheckBoxes(false);
        } else {
            showTreeChecks(ctx);
        }
    } else if (sw.listChecks) {
        setSwitches(ctx.s, ctx.p.status, { .treeChecks = sw.treeChecks });
        ctx.p.list.setCheckBoxes(false);
    } else {
        showListChecks(ctx);
    }
}

} // namespace qb::views
