#pragma once

#include <QString>

// The words the views share: image keys of tree nodes and list rows, and the
// switch texts of status panels 3 to 5, which other code reads back as state.
namespace qb::img {
inline const QString ListG = QStringLiteral("ListG");
inline const QString ListR = QStringLiteral("ListR");
inline const QString ListY = QStringLiteral("ListY");
inline const QString ListP = QStringLiteral("ListP");
inline const QString ListB = QStringLiteral("ListB");
inline const QString CloseG = QStringLiteral("CloseG");
inline const QString CloseR = QStringLiteral("CloseR");
inline const QString CloseY = QStringLiteral("CloseY");
inline const QString OpenG = QStringLiteral("OpenG");
inline const QString CloseB = QStringLiteral("CloseB");
inline const QString OpenR = QStringLiteral("OpenR");
inline const QString CloseP = QStringLiteral("CloseP");
} // namespace qb::img

// Texts more than one operation shows.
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
