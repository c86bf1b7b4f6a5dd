#pragma once

// The generated sites of the benchmarks, in one place: the in-process
// benchmarks route them into their loopback servers and the site server
// serves them to the real program and its peers.

#include <QByteArray>
#include <QList>

namespace qb::bench {

// One path of a site and what it answers.
struct SiteEntry {
    QByteArray path; // "/site/p12.html"
    QByteArray body; // empty when streamed
    qint64 streamBytes = 0; // a large body of TestServer::pattern() bytes
    bool page = false;

    qint64 size() const { return streamBytes > 0 ? streamBytes : body.size(); }
};

struct Site {
    QByteArray start; // the path a run begins at
    QList<SiteEntry> entries; // pages and files, in the order they were made
    int pages = 0;
    int files = 0;
    qint64 fileBytes = 0;
};

// Pages in levels (1, 5, 25, 100 and 169 make the 300-page site): page i's
// children are the next pages of the level below; the rest of its 30 page
// links are random pages of the site. Each page links 5 files of 20 kB and 5
// pages of outsideBase ("http://other.invalid/"). shared: every page links
// the same 5 files instead of 5 of its own. The site lies under /site/.
Site crawlSite(const QList<int>& levels, bool shared, const QByteArray& outsideBase);
// The level sizes of a crawl site of 300 or 3000 pages.
QList<int> siteLevels(int pages);

// count files of size bytes under /files/ ("/files/7.jpg"), file i made of
// the letter 'a' + i % 26, and a start page "/files/index.html" linking them
// all in order.
Site fileSite(int count, int size);
// The same with bodies of TestServer::pattern() bytes, streamed.
Site bulkSite(int count, qint64 size);

} // namespace qb::bench
