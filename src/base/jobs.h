#pragma once

#include "base/state.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <optional>
#include <vector>

// Values a page travels as: the job that asks for it, and what its scan
// found, made without touching any shared state, so it can be made on
// another thread.
namespace qb {

// A page the crawl is to decide about (skip, list again or fetch): a link of
// the table, as the frontier hands it out or a click on its node asks for it.
struct PageJob {
    int link = 0; // its entry in the link table
    QString url; // the entry's URL when the job was made
    int level = 0; // the crawl level it belongs to
    int tick = 0; // the tick value the links found on it take
    int node = 0; // the tree node a click came from; 0 = none
};

struct FoundLink {
    QString url;
    QString label;
    LinkKind kind = LinkKind::ByUrl; // what the table records of it
    bool page = false; // walked as a page: by its URL, or a candidate from an anchor or frame
};

// The pages and files a page names, in the order the page names them.
struct Findings {
    // false: the scan ran out of memory or counts; the resource warning shows.
    bool ok = true;
    // The head's title, when the scan was asked for it and the head has one.
    std::optional<QString> title;
    std::vector<FoundLink> links;
    // The links that href=, src= and a refresh gave, the ones the "not found"
    // rule counts (the other kinds do not make a missing page a site).
    int counted = 0;
    // The last count the preparation text of a long page showed; -1 = a short page.
    int prepared = -1;
    // The external style sheets the page links, resolved, each once.
    QStringList sheets;
    // The page's text (shared, not copied) and where the part the splitting
    // left uncut begins, after the last "</a>" (0 when it has none).
    QString text;
    qsizetype restFrom = 0;
    QStringView rest() const { return QStringView(text).sliced(std::min(restFrom, text.size())); }
};

} // namespace qb
