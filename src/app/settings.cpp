#include "app/settings.h"

namespace qb::settings {
QString keyOf(QStringView line) { const auto i = line.indexOf(u'='); return i < 0 ? QString() : line.left(i + 1).toString(); }
std::optional<QStringList> readLines(const QString&) { return std::nullopt; }
bool writeLines(const QString&, const QStringList&) { return false; }
int replaceKey(QStringList&, QStringView, const QString&) { return 0; }
bool rewriteKeys(const QString&, const QList<std::pair<QString, QString>>&) { return false; }
void applyLines(AppState&, const QStringList&) {}
QStringList historyOf(const QStringList&) { return {}; }
QString locate(const QString& appFolder, const QString&) { return appFolder + u'/' + kFileName; }
} // namespace qb::settings
