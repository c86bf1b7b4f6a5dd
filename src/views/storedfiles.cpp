#include "views/storedfiles.h"

#include "app/base/urlkind.h"
#include "app/base/vocab.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace qb::views {

namespace {

const QString kOpenTitle = QStringLiteral(u"ファイルを開く");
const QString kCannotOpen
    = QStringLiteral(u"このファイルまたはフォルダを開くアプリケーションが見つかりません。\r\n");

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
    return QLocale(QLocale::Japanese).toString(n) + QStringLiteral(u" バイト");
}

bool isImage(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == u"jpg" || ext == u"jpeg" || ext == u"gif" || ext == u"png";
}

void open(Ctx& ctx, const QString& path)
{
    if (path.isEmpty()) {
        ctx.p.prompt.beep();
        return;
    }
    if (!ctx.p.shell.openPath(path)) {
        ctx.p.prompt.beep();
        ctx.p.prompt.message(
            MsgIcon::Information, MsgButtons::Ok, kOpenTitle, kCannotOpen + QDir::toNativeSeparators(path));
    }
}

} // namespace

QString storedFileOfRow(const Ctx& ctx, int row, PathOf pathOf)
{
    if (row < 1 || row > ctx.p.list.rowCount() || ctx.s.str.storeFolder.isEmpty())
        return {};
    const QString url = ctx.p.list.rowUrl(row);
    return url.isEmpty() ? QString() : onDisk(pathOf(ctx.s, url));
}

QString storedFolderOfNode(const Ctx& ctx, int node, PathOf pathOf)
{
    const AppState& s = ctx.s;
    const std::vector<int>& nodeLink = s.table.nodeLink;
    if (node < 1 || static_cast<std::size_t>(node) > nodeLink.size() || s.str.storeFolder.isEmpty())
        return {};
    const int link = nodeLink[static_cast<std::size_t>(node - 1)];
    const auto& links = s.table.links;
    if (link < 0 || static_cast<std::size_t>(link) >= links.size())
        return {};
    const LinkRecord& page = links[static_cast<std::size_t>(link)];
    if (page.firstChild == 0)
        return {};
    for (int i = page.firstChild; i <= page.lastChild && static_cast<std::size_t>(i) < links.size(); ++i) {
        const QString& url = links[static_cast<std::size_t>(i)].url;
        if (isPageUrl(url) || url.contains(u'?'))
            continue;
        const QString file = onDisk(pathOf(s, url));
        if (!file.isEmpty())
            return folderOf(file);
    }
    return {};
}

MenuTargets listMenuOpened(Ctx& ctx, int row, PathOf pathOf)
{
    const QString file = storedFileOfRow(ctx, row, pathOf);
    ctx.s.views.menuFile = file;
    ctx.s.views.menuFolder = folderOf(file);
    return { ctx.s.views.menuFile, ctx.s.views.menuFolder };
}

MenuTargets treeMenuOpened(Ctx& ctx, int node, PathOf pathOf)
{
    // A page is not kept on disk, only its files.
    ctx.s.views.menuFile.clear();
    ctx.s.views.menuFolder = storedFolderOfNode(ctx, node, pathOf);
    return { ctx.s.views.menuFile, ctx.s.views.menuFolder };
}

void openMenuFile(Ctx& ctx)
{
    open(ctx, onDisk(ctx.s.views.menuFile));
}

void openMenuFolder(Ctx& ctx)
{
    const QString& folder = ctx.s.views.menuFolder;
    open(ctx, !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString());
}

void openListRow(Ctx& ctx, int row, PathOf pathOf)
{
    open(ctx, storedFileOfRow(ctx, row, pathOf));
}

RowTip rowTip(const Ctx& ctx, int row, PathOf pathOf)
{
    const AppState& s = ctx.s;
    if (row < 1 || row > ctx.p.list.rowCount())
        return {};
    const QString url = ctx.p.list.rowUrl(row);
    for (int k = 0; k < kSocketCount; ++k) {
        const SocketSlot& so = s.dl.sock[static_cast<std::size_t>(k)];
        if (!s.has(flag::socketBusy(k)) || so.row != row)
            continue;
        QString text
            = url + u'\n' + QStringLiteral(u"受信中： ") + bytes(std::max<qint64>(so.reader.received, 0));
        if (so.reader.length > 0)
            text += QStringLiteral(" / ") + bytes(so.reader.length);
        return { text, {} };
    }
    const QString file = storedFileOfRow(ctx, row, pathOf);
    if (!file.isEmpty()) {
        const QString text = url + u'\n' + QStringLiteral(u"格納先： ") + QDir::toNativeSeparators(file)
            + u'\n' + bytes(QFileInfo(file).size());
        return { text, isImage(file) ? file : QString() };
    }
    QString text = ctx.p.list.rowText(row) + u'\n' + url;
    // A failed row says why; a row listed anew has its own state to show.
    const auto why = s.dl.failReasons.constFind(url);
    if (why != s.dl.failReasons.constEnd() && ctx.p.list.rowIcon(row) == img::ListP)
        text += u'\n' + QStringLiteral(u"取得できませんでした： ") + *why;
    return { text, {} };
}

} // namespace qb::views
