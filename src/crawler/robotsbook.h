#pragma once

#include "crawler/robots.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qb::crawler {

// The crawl's robots.txt files and who waits for them. Part of the crawler's
// own state.
struct RobotsBook {
    QHash<QString, RobotsRules> known; // by origin ("http://host:port")
    QSet<QString> unread; // origins left alone because their file could not be read
    QStringList due; // origins whose file is asked for, the one on its way first
    bool walkWaits = false; // the walk's next page waits for a file
    bool startWaits = false; // the start page waits for its host (its file, or the delay)
};

} // namespace qb::crawler
