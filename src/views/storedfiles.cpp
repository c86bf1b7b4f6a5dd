/*
 * Finds what is on disk for a list row or a page node, opens it, and writes the row's tip. Paths
 * come from the pathOf hook and count only while a regular file is there. Opening the pop-up menu
 * keeps its targets in ctx.own; openMenuFile and openMenuFolder read them later and look at the
 * disk again, since a target may have gone in between. The open commands all end in one helper,
 * which beeps on an empty path and reports a failed opener.
 */
#include "views/storedfiles.h"

#include "base/failreason.h"
#include "base/urlkind.h"

#include <QDir>
#include <QFileInfo>

namespace qb::views {

namespace {

const QString kOpenTitle = QStringLiteral(u"ファイルを開く");
const QString kOpenFolderTitle = QStringLiteral(u"フォルダを開く");
const QString kCannotOpen
    = QStringLiteral(u"このファイルまたはフォルダを開くアプリケーションが見つかりません。\r\n");

// A folder at the path gives an empty result just as a missing file does.
QString onDisk(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QString folderOf(const QString& file)
{
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

QString bytes(qint64 n)
{
    return bytesText(n);
}

bool isImage(const QString& path)
{
    // suffix() is the part after the last dot, and lower case lets A.JPG match too.
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == u"jpg" || ext == u"jpeg" || ext == u"gif" || ext == u"png";
}

void open(Ctx& ctx, const QString& path)
{
    if (path.isEmpty()) {
        ctx.p.prompt.beep();
        return;
    }
    if (!ctx.p.shell.openPath(path))
        openFailed(ctx, path);
}

} // namespace

void openFailed(Ctx& ctx, const QString& path)
{
    ctx.p.prompt.beep();
    ctx.p.prompt.message(MsgIcon::Information, MsgButtons::Ok,
        QFileInfo(path).isDir() ? kOpenFolderTitle : kOpenTitle,
        kCannotOpen + QDir::toNativeSeparators(path));
}

QString storedFileOfRow(const Ctx& ctx, RowId row)
{
    const ListRow* r = ctx.s.rows.find(row);
    if (!r || r->url.isEmpty() || ctx.s.str.storeFolder.isEmpty())
        return {};
    return onDisk(ctx.hooks.pathOf(ctx.s, r->url));
}

QString storedFolderOfNode(const Ctx& ctx, int node)
{
    const Shared& s = ctx.s;
    const std::vector<int>& nodeLink = s.table.nodeLink;
    // Nodes count from 1 but nodeLink from 0, so node 3 reads entry 2.
    if (node < 1 || static_cast<std::size_t>(node) > nodeLink.size() || s.str.storeFolder.isEmpty())
        return {};
    const int link = nodeLink[static_cast<std::size_t>(node - 1)];
    const auto& links = s.table.links;
    if (link < 0 || static_cast<std::size_t>(link) >= links.size())
        return {};
    const LinkRecord& page = links[static_cast<std::size_t>(link)];
    if (page.firstChild == 0)
        return {};
    // The first child found on disk decides; files of the page stored in other folders are not
    // looked at.
    for (int i = page.firstChild; i <= page.lastChild && static_cast<std::size_t>(i) < links.size(); ++i) {
        const QString& url = links[static_cast<std::size_t>(i)].url;
        if (isPageUrl(url) || url.contains(u'?'))
            continue;
        const QString file = onDisk(ctx.hooks.pathOf(ctx.s, url));
        if (!file.isEmpty())
            return folderOf(file);
    }
    return {};
}

MenuTargets listMenuOpened(Ctx& ctx, RowId row)
{
    const QString file = storedFileOfRow(ctx, row);
    // Both targets are overwritten even when empty, so a menu command cannot act on the row of an
    // earlier menu.
    ctx.own.menuFile = file;
    ctx.own.menuFolder = folderOf(file);
    return { ctx.own.menuFile, ctx.own.menuFolder };
}

MenuTargets treeMenuOpened(Ctx& ctx, int node)
{
    // A page is not kept on disk, only its files.
    ctx.own.menuFile.clear();
    ctx.own.menuFolder = storedFolderOfNode(ctx, node);
    return { ctx.own.menuFile, ctx.own.menuFolder };
}

void openMenuFile(Ctx& ctx)
{
    open(ctx, onDisk(ctx.own.menuFile));
}

void openMenuFolder(Ctx& ctx)
{
    const QString& folder = ctx.own.menuFolder;
    // A folder removed since the menu opened turns into an empty path, which beeps and never
    // reaches the shell.
    open(ctx, !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString());
}

void openListRow(Ctx& ctx, RowId row)
{
    open(ctx, storedFileOfRow(ctx, row));
}

// The order decides what is told: a running transfer first, then a file on disk, and only then the
// row's icon. A row still marked Failed or Stopped therefore shows its file if one is there.
RowTip rowTip(const Ctx& ctx, RowId row)
{
    const ListRow* r = ctx.s.rows.find(row);
    if (!r)
        return {};
    const QString& url = r->url;
    if (const std::optional<TransferProgress> travel = ctx.hooks.transferOf(url)) {
        QString text
            = url + u'\n' + QStringLiteral(u"受信中： ") + bytes(std::max<qint64>(travel->received, 0));
        // The total is added only when it is above zero; otherwise the tip gives just the bytes
        // received.
        if (travel->length > 0)
            text += QStringLiteral(" / ") + bytes(travel->length);
        return { text, {} };
    }
    const QString file = storedFileOfRow(ctx, row);
    if (!file.isEmpty()) {
        const QString text = url + u'\n' + QStringLiteral(u"格納先： ") + QDir::toNativeSeparators(file)
            + u'\n' + bytes(QFileInfo(file).size());
        return { text, isImage(file) ? file : QString() };
    }
    // "-" stands for a link without text: no name to tell.
    QString text = r->label == u"-" ? url : r->label + u'\n' + url;
    // A failed row says why; a row listed anew has its own state to show.
    // One left out by its answer was had, and only not kept: no failure.
    if (r->icon == RowIcon::Failed)
        if (const FailReason why = ctx.hooks.failReasonOf(url); why.failed()) {
            const bool leftOut = why.kind == FailKind::TooSmall || why.kind == FailKind::NotOfType;
            text += u'\n'
                + (leftOut ? QStringLiteral(u"格納しませんでした： ")
                           : QStringLiteral(u"取得できませんでした： "))
                + textOf(why);
        }
    // A stopped row failed nothing: the next run takes it up again.
    if (r->icon == RowIcon::Stopped) {
        const qint64 kept = ctx.hooks.keptBytesOf(url);
        text += u'\n'
            + (kept > 0 ? QStringLiteral(u"停止しました： ") + bytes(kept)
                        + QStringLiteral(u"を残してあり、次の格納はその続きから取得します")
                        : QStringLiteral(u"停止しました： 次の格納で最初から取得します"));
    }
    return { text, {} };
}

} // namespace qb::views
