/*
 * Lays the command line's options over the shared state, then proves on disk that the places a
 * crawl writes to can take files. applyCrawlOptions has to run before prepareStoreFolder, which
 * reads the storage folder from that state and puts its absolute form back. Both checks return
 * nullopt for success and otherwise a message for the user.
 */
#include "app/crawlsetup.h"

#include "base/vocab.h"
#include "collector/storefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace qb::headless {

namespace {

const QString kNotWritable = QStringLiteral(u"格納フォルダに書き込めません: ");
const QString kNoSaveFolder = QStringLiteral(u"リンクファイルの保存先のフォルダがありません: ");
const QString kSaveNotWritable = QStringLiteral(u"リンクファイルの保存先に書き込めません: ");

// Creating a file is the one test that holds for every user, root included
// (a read-only mount, a plain file where the folder should be).
bool takesFiles(const QString& folder)
{
    // The X's are replaced to make an unused name, so no existing file is touched; the destructor
    // removes the probe on return.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quillbarrow-XXXXXX")));
    return probe.open();
}

} // namespace

void applyCrawlOptions(Shared& s, const cli::CrawlOptions& c)
{
    // These tests ask whether the option was given, not what it holds, so a given 0 replaces the
    // setting too.
    if (c.level)
        s.opt.level = *c.level;
    if (c.retries)
        s.opt.retry = *c.retries;
    if (c.transfers)
        s.opt.multi = *c.transfers;
    if (c.delay)
        s.opt.delay = *c.delay;
    // A plain switch can only turn its setting on; left out, it keeps what the settings file said.
    if (c.robots)
        s.opt.robots = true;
    if (c.allSizes)
        s.opt.allSizes = true;
    if (c.minKb)
        s.opt.minKb = *c.minKb;
    if (c.minWidth)
        s.opt.minWidth = *c.minWidth;
    if (c.minHeight)
        s.opt.minHeight = *c.minHeight;
    if (c.type)
        s.fileType = *c.type;
    if (c.storeFolder)
        s.str.storeFolder = *c.storeFolder;
    if (c.allSites)
        s.clear(flag::ignoreOtherSites);
    if (c.userAgent)
        s.str.userAgent = *c.userAgent;
    if (c.proxy)
        s.str.proxy = *c.proxy;
    if (c.cookies)
        s.str.cookieFile = *c.cookies;
}

std::optional<QString> prepareStoreFolder(Shared& s)
{
    if (s.str.storeFolder.isEmpty())
        return msg::NeedStoreFolder + QStringLiteral(u"（--store）");
    // A relative folder counts from the current directory: with /home/u current, ../x/./y becomes
    // /home/x/y.
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(s.str.storeFolder));
    // mkpath also succeeds for a folder that already exists. The tests stop at the first failure,
    // so the probe is tried only in a real folder.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir() || !takesFiles(folder))
        return kNotWritable + QDir::toNativeSeparators(folder);
    s.str.storeFolder = collector::withTrailingSeparator(folder);
    return std::nullopt;
}

std::optional<QString> checkLinkFileTarget(const QString& path)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        return kNoSaveFolder + QDir::toNativeSeparators(folder);
    // Only the folder is probed: a file already at path is neither opened nor changed, and does
    // not fail the check.
    if (target.isDir() || !takesFiles(folder))
        return kSaveNotWritable + QDir::toNativeSeparators(target.absoluteFilePath());
    return std::nullopt;
}

} // namespace qb::headless
