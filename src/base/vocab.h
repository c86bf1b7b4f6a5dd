#pragma once

#include <QString>

// The words the subsystems share: texts more than one operation shows, and
// the status panels with their switch texts.

namespace qb::msg {
inline const QString Caption = QStringLiteral(u"クイルバロウ"); // the main window's caption
inline const QString SiteNotFound = QStringLiteral(u"指定サイトが見つかりません");
inline const QString LinksFound = QStringLiteral(u"リンク先を調べました。検出リンク数：　");
inline const QString FileNotFound = QStringLiteral(u"ファイルが見つかりません");
inline const QString StoreTitle = QStringLiteral(u"格納開始");
inline const QString NeedStoreFolder = QStringLiteral(u"取得ファイルの格納フォルダを指定して下さい。");
} // namespace qb::msg

namespace qb::panel {
// 1-based panel numbers.
inline constexpr int Message = 1;
inline constexpr int Folder = 2;
inline constexpr int Mode = 3;
inline constexpr int TreeChecks = 4;
inline constexpr int ListChecks = 5;

inline const QString Manual = QStringLiteral(u"手動");
inline const QString Automatic = QStringLiteral(u"自動");
inline const QString TreeOff = QStringLiteral(u"\u3000L");
inline const QString TreeOn = QStringLiteral(u"\u25A1L");
inline const QString ListOff = QStringLiteral(u"\u3000R");
inline const QString ListOn = QStringLiteral(u"\u25A1R");
inline const QString FolderPrefix = QStringLiteral(u"格納フォルダ： ");
inline const QString UrlPrefix = QStringLiteral(u"URL： ");
} // namespace qb::panel
