#include "crawler/scheduler.h"

#include "app/base/commandsets.h"
#include "app/base/vocab.h"
#include "collector/downloadqueue.h"
#include "crawler/crawlcontrol.h"

namespace qb::crawler {

namespace {

} // namespace

void crawlTick(Ctx& ctx)
{
    disarm(ctx.p.urlTimer);
}

void finishCrawlStep(Ctx& ctx)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    if (s.has(flag::autoMode)) {
        collector::buildFileQueue(ctx);
        p.shell.setBusyPointer(false);
        return;
    }
    p.shell.setBusyPointer(false);
    p.tree.setEnabled(true);
    enableStartCommands(ctx);

    const QString& text = s.str.pageText;
    if (s.table.count == s.cur.linkCountAtTick
        && (text.isEmpty() || text.contains(QLatin1String("not found"), Qt::CaseInsensitive))) {
        p.status.setText(panel::Message, msg::SiteNotFound);
        p.shell.setBusyPointer(false);
        p.tree.setEnabled(true);
        p.tree.setImage(s.cur.clickedNode, img::CloseP);
        return;
    }
    p.status.setText(panel::Message, msg::LinksFound + QString::number(s.table.count - 1));
}

} // namespace qb::crawler
