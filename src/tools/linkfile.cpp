#include "tools/linkfile.h"

#include "base/linkkind.h"
#include "base/urlkind.h"
#include "base/vocab.h"
#include "platform/wholefile.h"
#include "tools/levelorder.h"
#include "tools/linkcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qb::tools {

namespace {

const QString kNotWritten = QStringLiteral(u"リンク情報を保存できませんでした。");
const QString kOldFileKept = QStringLiteral(u"既存のファイルは元のままです。");
const QString kNotRead = QStringLiteral(u"ファイルを読み込めませんでした。");
const QString kNotLinkFile = QStringLiteral(u"リンク情報のファイルではないか、ファイルが壊れています。");
const QString kTooManyLinks = QStringLiteral(u"リンク数が多すぎて保存できません。");
const QString kLinkFileHolds = QStringLiteral(u"保存できるリンク数は%1個までです（このリンク情報は%2個）。");

void complain(Ctx& ctx, MsgIcon icon, const QString& title, const QString& text)
{
    ctx.p.prompt.beep();
    ctx.p.prompt.message(icon, MsgButtons::Ok, title, text);
}

// A table the file's 16-bit counts cannot hold is refused with a box titled as
// the command, and nothing is written (an old file stays as it was).
bool fitsLinkFile(Ctx& ctx, std::size_t entries, const QString& title, const QString& oldFile = {})
{
    if (entries <= static_cast<std::size_t>(kMaxLinkFileEntries))
        return true;
    QString text = kTooManyLinks + u'\n' + kLinkFileHolds.arg(kMaxLinkFileEntries).arg(entries);
    if (!oldFile.isEmpty() && QFileInfo::exists(oldFile))
        text += u'\n' + kOldFileKept;
    complain(ctx, MsgIcon::Exclamation, title, text);
    return false;
}

// The entries a file of the table holds: those its level order reaches.
std::size_t storedEntries(const LinkTable& t)
{
    // No more than the table holds; only a larger table needs the count.
    if (t.count <= kMaxLinkFileEntries)
        return static_cast<std::size_t>(std::max(t.count, 0));
    return levelOrderCopy(t).size();
}

// Level order, then the bytes; false (with the box titled as the command)
// when the file could not be written.
bool writeLinkFile(Ctx& ctx, const QString& path, const QString& title)
{
    const Shared& s = ctx.s;
    std::vector<int> positions;
    LinkFile f;
    f.links = levelOrderCopy(s.table, &positions);
    if (!fitsLinkFile(ctx, f.links.size(), title, path))
        return false;
    const CrawlPoint crawl = ctx.hooks.crawlPoint();
    const int cur = crawl.curLink;
    // The cursor in the order the file holds; 0 when its entry is not written.
    f.curLink = cur >= 0 && static_cast<std::size_t>(cur) < positions.size()
        ? std::max(positions[static_cast<std::size_t>(cur)], 0)
        : 0;
    f.nodeCount = ctx.p.tree.nodeCount();
    f.crawlLevel = crawl.crawlLevel;

    const bool existed = QFileInfo::exists(path);
    QString error;
    if (writeWholeFile(path, encodeLinkFile(f), &error))
        return true;
    QString text = kNotWritten + u'\n' + QDir::toNativeSeparators(path);
    if (!error.isEmpty())
        text += QStringLiteral("\n(") + error + u')';
    if (existed)
        text += u'\n' + kOldFileKept;
    complain(ctx, MsgIcon::Exclamation, title, text);
    return false;
}

// Reads no more than a file announcing its entry count can hold.
std::optional<QByteArray> readLinkFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qsizetype headerSize = linkFileSignature().size() + 8;
    QByteArray bytes = f.read(headerSize);
    if (bytes.size() == headerSize && bytes.startsWith(linkFileSignature())) {
        const int n = static_cast<qint16>(static_cast<unsigned char>(bytes[headerSize - 8])
            | (static_cast<unsigned char>(bytes[headerSize - 7]) << 8));
        // In pieces: one read of the most a file may hold would reserve gigabytes.
        const qint64 limit = maxLinkFileSize(n);
        while (bytes.size() < limit) {
            const QByteArray more = f.read(std::min<qint64>(limit - bytes.size(), qint64(1) << 20));
            if (more.isEmpty())
                break;
            bytes += more;
        }
    }
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

QStringList linkFileFilters()
{
    return { QStringLiteral(u"ノードファイル (*.nod)"), QStringLiteral(u"すべてのファイル (*.*)") };
}

QString captionFor(const QString& path)
{
    return msg::Caption + QStringLiteral(" - ") + QFileInfo(path).fileName();
}

bool saveLinkFile(Ctx& ctx)
{
    Shared& s = ctx.s;
    if (s.table.count <= 0) {
        complain(ctx, MsgIcon::Exclamation, kSaveTitle, kNothingToSave);
        return false;
    }
    if (s.str.linkFilePath.isEmpty()) {
        complain(ctx, MsgIcon::Information, kSaveTitle, kNeedName);
        return false;
    }
    if (!writeLinkFile(ctx, s.str.linkFilePath, kSaveTitle))
        return false;
    ctx.p.status.setText(panel::Message, kSaved);
    return true;
}

bool saveLinkFileAs(Ctx& ctx)
{
    Shared& s = ctx.s;
    if (s.table.count <= 0) {
        complain(ctx, MsgIcon::Exclamation, kSaveAsTitle, kNothingToSave);
        return false;
    }
    // Before the dialog: no name would make the table fit.
    if (!fitsLinkFile(ctx, storedEntries(s.table), kSaveAsTitle))
        return false;
    const std::optional<QString> path
        = ctx.p.prompt.saveFileName(s.str.treeFolder, linkFileFilters(), kLinkFileSuffix);
    if (!path || path->isEmpty())
        return false;
    if (!writeLinkFile(ctx, *path, kSaveAsTitle))
        return false;
    s.str.linkFilePath = *path;
    ctx.p.shell.setCaption(captionFor(*path));
    ctx.p.status.setText(panel::Message, kSaved);
    ctx.p.commands.setEnabled(Command::FileSave, true);
    return true;
}

bool openLinkFile(Ctx& ctx)
{
    const std::optional<QString> path = ctx.p.prompt.openFileName(ctx.s.str.treeFolder, linkFileFilters());
    if (!path || path->isEmpty())
        return false;
    return loadLinkFile(ctx, *path);
}

bool loadLinkFile(Ctx& ctx, const QString& path)
{
    const std::optional<QByteArray> bytes = readLinkFile(path);
    if (!bytes) {
        complain(ctx, MsgIcon::Exclamation, kOpenTitle, kNotRead + u'\n' + QDir::toNativeSeparators(path));
        return false;
    }
    DecodedLinkFile d = decodeLinkFile(*bytes);
    if (!d.ok()) {
        complain(ctx, MsgIcon::Exclamation, kOpenTitle,
            kNotLinkFile + u'\n' + QDir::toNativeSeparators(path) + u'\n' + describe(d.error));
        return false;
    }

    Shared& s = ctx.s;
    WindowPorts& p = ctx.p;
    p.shell.setBusyPointer(true);
    p.shell.setCaption(captionFor(path));
    s.str.linkFilePath = path;

    s.table.count = static_cast<int>(d.file.links.size());
    s.table.links = std::move(d.file.links);
    growLinkTable(s.table); // the spare slot
    // The file keeps no server's answers: a link its URL does not sort is a
    // page to ask about again, as an anchor's is while browsing.
    for (LinkRecord& r : s.table.links)
        if (r.kind == LinkKind::ByUrl && !isPageUrl(r.url) && isCandidateUrl(r.url))
            r.kind = LinkKind::PageCandidate;
    // Files are stored where the crawl that made the file stored them.
    s.str.siteBase = siteFolderOf(s.table.links[0].url);
    // The crawl takes the level and starts over at entry 0, with no node clicked.
    ctx.hooks.crawlOpened({ 0, d.file.crawlLevel });
    s.openNode = kRootNode;
    s.set(flag::resultsReady);

    // Nothing is listed or ticked until a page is clicked or the type changes.
    clearRows(s.rows, p.list);
    for (LinkRecord& r : s.table.links)
        r.ticked = 0;
    p.commands.setEnabled(Command::FileBegin, false);

    rebuildTree(ctx);

    p.commands.setEnabled(Command::FileSave, true);
    p.commands.setEnabled(Command::FileAdd, true);
    p.status.setText(panel::Message, kShown);
    p.shell.setBusyPointer(false);
    return true;
}

void rebuildTree(Ctx& ctx)
{
    Shared& s = ctx.s;
    TreeView& tree = ctx.p.tree;
    const std::vector<LinkRecord>& links = s.table.links;
    const int n = std::min(s.table.count, static_cast<int>(links.size()));
    std::vector<int>& nodeLink = s.table.nodeLink;

    tree.clear();
    nodeLink.clear();
    if (n <= 0)
        return;
    const auto label = [](const LinkRecord& r) { return r.title.isEmpty() ? r.url : r.title; };
    tree.addNode(0, label(links[0]), NodeIcon::OpenScanned);
    nodeLink.push_back(0);

    // The node that shows each entry; 0 = none. The root shows entry 0 even
    // when the start URL is no page. Every page of the table gets its node,
    // whatever the saved tree held: an automatic crawl shows the root alone,
    // and its pages would otherwise stay out of reach.
    std::vector<int> nodeOf(static_cast<std::size_t>(n), 0);
    nodeOf[0] = 1;
    for (int i = 0; i < n; ++i) {
        const LinkRecord& page = links[static_cast<std::size_t>(i)];
        const int parent = nodeOf[static_cast<std::size_t>(i)];
        if (parent == 0 || page.firstChild == 0)
            continue;
        bool added = false;
        const int last = std::min(page.lastChild, n - 1);
        for (int j = std::max(page.firstChild, 1); j <= last; ++j) {
            const LinkRecord& child = links[static_cast<std::size_t>(j)];
            if (!walksAsPage(child) || nodeOf[static_cast<std::size_t>(j)] != 0)
                continue;
            const int node = tree.addNode(
                parent, label(child), child.firstChild != 0 ? NodeIcon::Scanned : NodeIcon::Found);
            nodeLink.resize(static_cast<std::size_t>(node));
            nodeLink.back() = j;
            nodeOf[static_cast<std::size_t>(j)] = node;
            added = true;
        }
        if (added)
            tree.setExpanded(parent, true);
    }
}

} // namespace qb::tools
