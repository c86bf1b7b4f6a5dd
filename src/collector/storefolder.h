#pragma once

#include "collector/collector.h"

#include <QStringList>

#include <functional>
#include <map>

namespace qb::collector {

// The store commands' complaint when no storage folder is set: beep and box.
void warnNoStoreFolder(Ctx& ctx);

// Writes "savFile=" and "savTree=" into the settings file; false on failure.
bool saveFolderSettings(Ctx& ctx);

// The storage-folder chooser without its widgets: the drive list, the folder
// list's path and the path box, and the events that change them. The dialog
// only shows this and passes its events on.
struct FolderChooser {
    QStringList drives; // drvDisp: file-system roots and mounted volumes
    QString drive; // the drive list's choice
    QString folder; // dirDisp's path, without a trailing separator except at a root
    QString pathBox; // txtFolder
    std::map<QString, QString> driveFolder; // each drive's current folder
    // Whether a volume can be read; replaceable so that tests can fake a drive without a medium.
    std::function<bool(const QString& root)> driveReady;
};

// The roots and mounted volumes of the machine, each as its root path.
QStringList listDrives();
// The root of the volume that holds path ("" when none is known).
QString driveOf(const QStringList& drives, const QString& path);
// Folder text with the platform's separator at its end, exactly one.
QString withTrailingSeparator(const QString& path);
// The subfolders of the folder list's path, sorted, as full paths.
QStringList subfoldersOf(const QString& folder);
// The parent folder, or "" at a root.
QString parentFolder(const QString& folder);

FolderChooser makeFolderChooser();

// Load of the chooser: the storage folder, when it still exists (the chooser
// was made in the home folder). Browsing changes only the chooser.
void chooserLoad(Ctx& ctx, FolderChooser& c);
// Points the folder list at path (the dirDisp change follows); false, and
// nothing changed, when it is no folder.
bool chooserSetFolder(Ctx& ctx, FolderChooser& c, const QString& path);
// drvDisp change.
void chooserDriveChanged(Ctx& ctx, FolderChooser& c, const QString& drive);
// btnNew: makes the typed folder; an empty name asks for one.
void chooserNewFolder(Ctx& ctx, FolderChooser& c);
// btnOK; true when the chooser closes, with the folder taken as the storage
// folder and written to the settings file.
bool chooserOk(Ctx& ctx, FolderChooser& c);

} // namespace qb::collector
