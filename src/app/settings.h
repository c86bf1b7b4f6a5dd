#pragma once

#include "app/state.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The settings file "Quillbarrow.ini": code page 932 text, CR LF lines. Every
// writer reads all lines, replaces the lines it owns and writes the file back
// whole, atomically, so a failed write keeps the old file.
namespace qb::settings {

inline const QString kFileName = QStringLiteral("Quillbarrow.ini");

// The key of a line: its text through the first "="; empty without one.
QString keyOf(QStringView line);

// The file's lines; nullopt when it cannot be read.
std::optional<QStringList> readLines(const QString& path);
// Lines joined with CR LF, ending with a single CR LF.
bool writeLines(const QString& path, const QStringList& lines);
// Replaces every line whose key is exactly key by key + value; returns how many.
int replaceKey(QStringList& lines, QStringView key, const QString& value);
// Rewrites the lines of these keys in the file; keys that are absent stay absent.
bool rewriteKeys(const QString& path, const QList<std::pair<QString, QString>>& keyValues);

// Applies every key line to the options, the folders and the other-site bit,
// in file order (the last occurrence wins); out-of-range numbers are clamped.
void applyLines(AppState& s, const QStringList& lines);
// The URL history: lines whose first seven characters are "http://".
QStringList historyOf(const QStringList& lines);

// Where the settings file lives: beside the program when it is there or that
// folder is writable, otherwise in the per-user configuration folder. A missing
// file is created with the six key lines.
QString locate(const QString& appFolder, const QString& userConfigFolder);

} // namespace qb::settings
