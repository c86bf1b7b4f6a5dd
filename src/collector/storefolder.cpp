/*
 * Keeps the storage folder chooser's state apart from its widgets and writes the accepted folder
 * to the settings file. makeFolderChooser starts in the home folder and chooserLoad moves on to
 * the current storage folder. Browsing then goes through chooserSetFolder, which turns text into a
 * clean path, picks the matching drive and brings the path box along. Until chooserOk, the changes
 * stay in the FolderChooser; chooserOk copies the result into the shared strings and then calls
 * saveFolderSettings, which reads it from there.
 */
#include "collector/storefolder.h"

#include "base/settings.h"
#include "base/vocab.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace qb::collector {

namespace {

const QString kDriveTitle = QStringLiteral(u"個別ファイルの復元");
const QString kDriveNotReady = QStringLiteral(u"ドライブの準備ができていません。");
const QString kNewTitle = QStringLiteral(u"新規フォルダ");
const QString kSameName = QStringLiteral(u"フォルダ名が同じです。");
const QString kNeedName = QStringLiteral(u"作成するフォルダの名前を入力して下さい。");
const QString kCannotCreate = QStringLiteral(u"フォルダを作成できませんでした。");
const QString kNoFolder = QStringLiteral(u"指定されたフォルダが見つかりません。");
const QString kNoFolderHint = QStringLiteral(u"新規ﾌｫﾙﾀﾞで作成するか、別のフォルダを選んで下さい。");
const QString kChooserTitle = QStringLiteral(u"格納ﾌｫﾙﾀﾞ");
const QString kCrLf = QStringLiteral("\r\n");

Qt::CaseSensitivity pathCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

// Gives -1 when there is no separator. A backslash counts only on Windows, since elsewhere it may
// be part of a file name.
int lastSeparator(const QString& path)
{
    int i = static_cast<int>(path.lastIndexOf(u'/'));
#ifdef Q_OS_WIN
    i = std::max(i, static_cast<int>(path.lastIndexOf(u'\\')));
#endif
    return i;
}

bool defaultDriveReady(const QString& root)
{
    const QStorageInfo info(root);
    return info.isValid() && info.isReady() && QFileInfo(root).isReadable();
}

// A typed or listed folder text as an absolute, clean path in Qt's form; a
// relative text is taken inside the folder the list shows. "" for no text.
QString resolveTyped(const FolderChooser& c, const QString& text)
{
    const QString t = QDir::fromNativeSeparators(text.trimmed());
    if (t.isEmpty())
        return {};
    if (QDir::isAbsolutePath(t))
        return QDir::cleanPath(t);
    // With no folder to start from, QDir would resolve the text against the process's working
    // directory.
    if (c.folder.isEmpty())
        return {};
    // With the list at /home/a, the text "../b" gives /home/b.
    return QDir::cleanPath(QDir(c.folder).filePath(t));
}

// The dirDisp change: the path box follows the folder list. The storage folder
// itself changes only on OK, so a cancelled chooser leaves it as it was.
void folderChanged(FolderChooser& c)
{
    c.pathBox = withTrailingSeparator(c.folder);
    if (!c.drive.isEmpty())
        c.driveFolder[c.drive] = c.folder;
}

// An empty driveReady cannot be called, so the real check stands in for it.
bool ready(const FolderChooser& c, const QString& root)
{
    return c.driveReady ? c.driveReady(root) : defaultDriveReady(root);
}

} // namespace

bool saveFolderSettings(Ctx& ctx)
{
    Strings& str = ctx.s.str;
    const int sep = lastSeparator(str.linkFilePath);
    // The separator stays on: "/a/b.txt" has its last one at index 2, and left(3) gives "/a/". The
    // string in memory changes even when the file is not written afterwards.
    str.treeFolder = sep < 0 ? QString() : str.linkFilePath.left(sep + 1);

    QString path = str.settingsPath;
    if (path.isEmpty()) {
        if (str.appFolder.isEmpty())
            return false;
        path = str.appFolder;
        if (lastSeparator(path) != path.size() - 1)
            path += u'/';
        path += settings::kFileName;
    }
    // A missing or empty file is left as it is: creating it here would drop the options.
    const auto lines = settings::readLines(path);
    if (!lines || lines->isEmpty())
        return false;
    return settings::rewriteKeys(
        path, { { settings::kSavTree, str.treeFolder }, { settings::kSavFile, str.savedStoreFolder } });
}

// The file-system roots come first, then the volumes not yet listed, sorted so that the order the
// system reports mounts in does not matter. makeFolderChooser falls back on the first entry.
QStringList listDrives()
{
    QStringList out;
    const auto add = [&out](const QString& root) {
        if (!root.isEmpty() && !out.contains(root, pathCase()))
            out << root;
    };
    for (const QFileInfo& d : QDir::drives())
        add(QDir::fromNativeSeparators(d.absoluteFilePath()));
    QStringList volumes;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid())
            volumes << QDir::fromNativeSeparators(v.rootPath());
    volumes.sort(pathCase());
    for (const QString& v : volumes)
        add(v);
    return out;
}

// The longest matching root wins, because mounts nest: /mnt/usb/a lies inside both "/" and
// "/mnt/usb", and the second is returned.
QString driveOf(const QStringList& drives, const QString& path)
{
    const QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QString best;
    for (const QString& root : drives) {
        const QString r = QDir::fromNativeSeparators(root);
        // The slash added to the root keeps /mnt/usb2 from counting as inside /mnt/usb.
        const bool inside
            = p.compare(r, pathCase()) == 0 || p.startsWith(r.endsWith(u'/') ? r : r + u'/', pathCase());
        if (inside && r.size() > best.size())
            best = root;
    }
    return best;
}

// An empty path comes out as a bare separator, so callers check for emptiness first.
QString withTrailingSeparator(const QString& path)
{
    QString p = QDir::toNativeSeparators(path);
    if (!p.endsWith(QDir::separator()))
        p += QDir::separator();
    return p;
}

QStringList subfoldersOf(const QString& folder)
{
    QStringList out;
    // An empty QDir path means the working directory, whose subfolders would be listed instead.
    if (folder.isEmpty())
        return out;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& n : names)
        out << QDir::cleanPath(dir.filePath(n));
    return out;
}

QString parentFolder(const QString& folder)
{
    if (folder.isEmpty() || QDir(folder).isRoot())
        return {};
    // Cleaned first, because absolutePath of "/a/b/" is "/a/b" and not "/a".
    return QFileInfo(QDir::cleanPath(folder)).absolutePath();
}

FolderChooser makeFolderChooser()
{
    FolderChooser c;
    c.drives = listDrives();
    const QString here = QDir::homePath();
    c.drive = driveOf(c.drives, here);
    if (c.drive.isEmpty() && !c.drives.isEmpty())
        c.drive = c.drives.first();
    // With no drive known, both folder and path box stay empty, and relative text then resolves to
    // nothing.
    c.folder = c.drive.isEmpty() ? QString() : QDir::cleanPath(here);
    if (!c.drive.isEmpty()) {
        c.driveFolder[c.drive] = c.folder;
        c.pathBox = withTrailingSeparator(c.folder);
    }
    return c;
}

void chooserLoad(Ctx& ctx, FolderChooser& c)
{
    // The storage folder when it is still there, else the home folder
    // makeFolderChooser started in; a folder that is gone is passed over silently.
    const QString current = ctx.s.str.storeFolder;
    if (!current.isEmpty())
        chooserSetFolder(ctx, c, current);
}

bool chooserSetFolder(Ctx& /*ctx*/, FolderChooser& c, const QString& path)
{
    const QString p = resolveTyped(c, path);
    if (p.isEmpty() || !QFileInfo(p).isDir())
        return false;
    // The drive is settled before folderChanged, which files the folder under the drive chosen at
    // that moment.
    const QString drive = driveOf(c.drives, p);
    if (!drive.isEmpty())
        c.drive = drive;
    c.folder = p;
    folderChanged(c);
    return true;
}

void chooserDriveChanged(Ctx& ctx, FolderChooser& c, const QString& drive)
{
    if (!ready(c, drive)) {
        ctx.p.prompt.beep();
        ctx.p.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, kDriveTitle, kDriveNotReady);
        // Falls back to the drive of the application folder. The call goes at most one level deep,
        // as the second one finds home equal to its own drive and stops; with no usable fallback
        // the chooser stays unchanged.
        const QString home = driveOf(c.drives, ctx.s.str.appFolder);
        if (!home.isEmpty() && home.compare(drive, pathCase()) != 0 && ready(c, home))
            chooserDriveChanged(ctx, c, home);
        return;
    }
    // The drive's current folder: where the list last was on it, else its root.
    QString target = drive;
    const auto it = c.driveFolder.find(drive);
    if (it != c.driveFolder.end() && QFileInfo(it->second).isDir())
        target = it->second;
    if (!chooserSetFolder(ctx, c, target))
        return;
    // The picked drive stands, whichever root chooserSetFolder matched for the target.
    c.drive = drive;
}

void chooserNewFolder(Ctx& ctx, FolderChooser& c)
{
    Prompt& pr = ctx.p.prompt;
    const QString p = resolveTyped(c, c.pathBox);
    if (p.isEmpty()) {
        pr.beep();
        pr.message(MsgIcon::Exclamation, MsgButtons::Ok, kNewTitle, kNeedName);
        return;
    }
    // An untouched path box ends up here, since it names the folder already shown. After the
    // message the list still moves to the existing folder.
    if (QFileInfo(p).isDir()) {
        pr.beep();
        pr.message(MsgIcon::Exclamation, MsgButtons::Ok, kNewTitle, kSameName);
    } else if (!QDir().mkdir(p)) {
        pr.beep();
        pr.message(MsgIcon::Exclamation, MsgButtons::Ok, kNewTitle,
            kCannotCreate + kCrLf + QDir::toNativeSeparators(p));
        return; // the list stays where it was
    }
    chooserSetFolder(ctx, c, p);
}

bool chooserOk(Ctx& ctx, FolderChooser& c)
{
    // The path box decides, not the folder list, so typed text counts without having been browsed
    // to. A missing folder is refused here, not created.
    const QString p = resolveTyped(c, c.pathBox);
    if (p.isEmpty() || !QFileInfo(p).isDir()) {
        ctx.p.prompt.beep();
        ctx.p.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, kChooserTitle,
            kNoFolder + kCrLf + c.pathBox + kCrLf + kNoFolderHint);
        return false;
    }
    Strings& str = ctx.s.str;
    str.storeFolder = withTrailingSeparator(p);
    // saveFolderSettings writes this copy, so it must be set before that call.
    str.savedStoreFolder = str.storeFolder;
    ctx.p.status.setText(panel::Folder, panel::FolderPrefix + str.storeFolder);
    // Kept at once, so a close before the next store does not lose it.
    (void)saveFolderSettings(ctx);
    // A failed write of the settings does not keep the chooser open; the folder still holds for
    // this run.
    return true;
}

void warnNoStoreFolder(Ctx& ctx)
{
    ctx.p.prompt.beep();
    ctx.p.prompt.message(MsgIcon::Information, MsgButtons::Ok, msg::StoreTitle, msg::NeedStoreFolder);
}

} // namespace qb::collector
