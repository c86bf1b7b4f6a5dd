#pragma once

#include "tools/tools.h"

#include <QStringList>

#include <optional>

// The start-URL history: the settings file's lines that begin with "http://"
// or "https://". Add and Delete rewrite the file through the settings writer,
// which keeps every other line byte for byte.
namespace qb::tools {

inline const QString kAddTitle = QStringLiteral(u"URL追加");
inline const QString kDeleteTitle = QStringLiteral(u"URL削除");
inline const QString kBadUrl = QStringLiteral(u"URLが不正です。");
inline const QString kConfirmAdd = QStringLiteral(u"プルダウンメニューに表示URLを追加します。");
inline const QString kConfirmDelete = QStringLiteral(u"プルダウンメニューから表示URLを削除します。");
inline const QString kSameUrl = QStringLiteral(u"同一URLがあります。");

// What the URL box shows after a command changed the history.
struct HistoryView {
    QStringList entries; // the drop-down list, in file order
    QString text; // the box's text
};

// "URL追加": the typed text (line breaks dropped) becomes the file's last line.
// nullopt when nothing changed (refused, cancelled, already there, or the file
// could not be read or written; each says so).
std::optional<HistoryView> addHistoryUrl(Ctx& ctx, const QString& typed);
// "URL削除": every line equal to the text goes; the box's text is cleared.
std::optional<HistoryView> deleteHistoryUrl(Ctx& ctx, const QString& typed);

} // namespace qb::tools
