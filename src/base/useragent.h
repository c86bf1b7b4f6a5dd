#pragma once

#include <QString>
#include <QStringView>

// The User-Agent every request of the program carries: pages, robots.txt and
// files alike, so that a server sees one client.
namespace qb {

inline const QString kDefaultUserAgent
    = QStringLiteral("Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; Win 9x 4.90)");

// A value fit for the header: not empty and free of control characters (a
// CR or LF would start another header).
bool usableUserAgent(QStringView text);

} // namespace qb
