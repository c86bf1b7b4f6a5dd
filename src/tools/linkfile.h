#pragma once

#include "tools/tools.h"

#include <QStringList>

// The link-file commands: Save, Save As and Open, and the tree an opened file
// is shown as.
namespace qb::tools {

inline const QString kSaveTitle = QStringLiteral(u"上書き保存");
inline const QString kSaveAsTitle = QStringLiteral(u"名前を付けて保存");
inline const QString kOpenTitle = QStringLiteral(u"開く");
inline const QString kSaved = QStringLiteral(u"リンク情報を保存しました");
inline const QString kShown = QStringLiteral(u"リンク情報を表示しました");
inline const QString kNothingToSave = QStringLiteral(u"保存の対象がありません。");
inline const QString kNeedName = QStringLiteral(u"名前をつけて保存して下さい。");
inline const QString kLinkFileSuffix = QStringLiteral("nod");

// The two entries of both file dialogs. Both dialogs start in treeFolder,
// which start-up reads and saveFolderSettings sets after every Save As.
QStringList linkFileFilters();
// "クイルバロウ - " and the file's name.
QString captionFor(const QString& path);

// Save: writes the table in level order to the current link file. The write
// is whole or nothing: when it fails the old file stays and a box says so.
bool saveLinkFile(Ctx& ctx);
// Save As: asks for a path and writes there; only a written file becomes the
// current link file (path, caption, the Save command). True when written: the
// caller then remembers its folder (saveFolderSettings).
bool saveLinkFileAs(Ctx& ctx);
// Open: asks for a file and loads it.
bool openLinkFile(Ctx& ctx);
// Reads and checks the whole file, then replaces the table and rebuilds the
// tree. A file that cannot be read or is no sound link file is refused with a
// box, and nothing changes.
bool loadLinkFile(Ctx& ctx, const QString& path);

// The page tree of the table: the root stands for entry 0, every page hangs
// under the node of the page that linked it, in table order; nodeLink follows
// every node added.
void rebuildTree(Ctx& ctx);

} // namespace qb::tools
