#pragma once

#include "platform/filelist.h"
#include "views/views.h"

// Looking at what was stored: opening a row's file or its folder, a page
// node's folder, and what the pointer resting on a row shows.
namespace qb::views {

// Where files are stored is the collector's rule: the hooks' pathOf names it.

// The row's file when it is on disk now, else empty.
QString storedFileOfRow(const Ctx& ctx, RowId row);
// The folder of the first file of the node's page that is on disk, else empty.
QString storedFolderOfNode(const Ctx& ctx, int node);

// The pop-up menu opens on a row or a node (0 = none): what its two open
// commands would open, kept for them; empty = nothing on disk.
struct MenuTargets {
    QString file;
    QString folder;
};
MenuTargets listMenuOpened(Ctx& ctx, RowId row);
MenuTargets treeMenuOpened(Ctx& ctx, int node);
void openMenuFile(Ctx& ctx); // "ファイルを開く(&O)"
void openMenuFolder(Ctx& ctx); // "フォルダを開く(&F)"

// The desktop's opener found no application for path: a box says so.
void openFailed(Ctx& ctx, const QString& path);

// A double-click or Enter on a row: its file, when it is on disk.
void openListRow(Ctx& ctx, RowId row);

// The row's bytes so far while it travels; its file, size and (for an image)
// the file to show small, once stored; otherwise its name and URL.
RowTip rowTip(const Ctx& ctx, RowId row);

} // namespace qb::views
