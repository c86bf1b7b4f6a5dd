/*
 * Builds the generated sites in memory as lists of paths with their replies, ready to be routed
 * into a server. A crawl site is a tree of pages, widened with random, file and outside links; the
 * other two kinds are one start page that links a flat run of files and differ only in how a
 * file's body is given. Nothing here depends on time or outside state, so equal arguments give
 * equal sites.
 */
#include "sites.h"

#include "crawlrig.h"

#include <QRandomGenerator>

#include <functional>

#include <vector>

namespace qb::bench {

namespace {

constexpr int kFileSize = 20000;
constexpr int kPageLinks = 30;
constexpr int kFilesPerPage = 5;
constexpr int kOutsideLinks = 5;

QByteArray pageName(int i)
{
    return i == 0 ? QByteArray("index.html") : "p" + QByteArray::number(i) + ".html";
}

// The children of every page: the next pages of the level below, shared
// out in order among the pages of the level above.
std::vector<std::vector<int>> childrenOf(const QList<int>& levels, int pages)
{
    // The share of each page is rounded up and only the total page count stops the handing out.
    // For 100 pages above 169 it is 2: the first 84 take two, the next takes one and the rest
    // none. A level that is not the last must therefore be a multiple of the one above, or it
    // would take pages from the level after it.
    std::vector<std::vector<int>> children(static_cast<std::size_t>(pages));
    int next = 1, first = 0;
    for (qsizetype l = 0; l + 1 < levels.size(); ++l) {
        const int count = levels[l];
        const int want = (levels[l + 1] + count - 1) / count;
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < want && next < pages; ++c)
                children[static_cast<std::size_t>(first + k)].push_back(next++);
        first += count;
    }
    return children;
}

Site listSite(int count, const std::function<SiteEntry(int)>& file)
{
    Site site;
    site.start = "/files/index.html";
    QList<QByteArray> links;
    for (int i = 0; i < count; ++i) {
        SiteEntry e = file(i);
        e.path = "/files/" + QByteArray::number(i) + ".jpg";
        // Cuts the seven characters of "/files/", which leaves a link relative to the start page.
        links << e.path.mid(7);
        site.fileBytes += e.size();
        site.entries << e;
    }
    site.files = count;
    site.pages = 1;
    // The start page can only be made once every link is known, yet it goes first in the list; its
    // size is not part of fileBytes.
    site.entries.prepend({ site.start, test::pageOf(links), 0, true });
    return site;
}

} // namespace

QList<int> siteLevels(int pages)
{
    // Any argument other than 3000 gives the 300-page levels.
    return pages == 3000 ? QList<int> { 1, 10, 100, 1000, 1889 } : QList<int> { 1, 5, 25, 100, 169 };
}

Site crawlSite(const QList<int>& levels, bool shared, const QByteArray& outsideBase)
{
    int pages = 0;
    for (int n : levels)
        pages += n;
    const std::vector<std::vector<int>> children = childrenOf(levels, pages);
    // The fixed seed makes the random links the same on every run.
    QRandomGenerator g(7);
    Site site;
    site.start = "/site/index.html";
    site.pages = pages;
    // Qt shares this one buffer among all the entries that copy it, so 1,500 files cost the memory
    // of one.
    const QByteArray body(kFileSize, 'x');
    for (int i = 0; i < pages; ++i) {
        QList<QByteArray> links;
        for (int c : children[static_cast<std::size_t>(i)])
            links << pageName(c);
        // Tree children come first, so every page can be reached; the random links that follow may
        // repeat a page or point back to this one.
        while (links.size() < kPageLinks)
            links << pageName(g.bounded(pages));
        QList<SiteEntry> files;
        for (int f = 0; f < kFilesPerPage; ++f) {
            const QByteArray name
                = "f" + QByteArray::number(shared ? 0 : i) + "_" + QByteArray::number(f) + ".jpg";
            links << name;
            // When shared, all pages link f0_0.jpg to f0_4.jpg, but the entries are made once,
            // with page 0.
            if (!shared || i == 0)
                files << SiteEntry { "/site/" + name, body, 0, false };
        }
        for (int o = 0; o < kOutsideLinks; ++o)
            links << outsideBase + "x" + QByteArray::number(o) + ".html";
        site.entries << SiteEntry { "/site/" + pageName(i), test::pageOf(links), 0, true } << files;
        site.files += static_cast<int>(files.size());
        site.fileBytes += kFileSize * files.size();
    }
    return site;
}

Site fileSite(int count, int size)
{
    return listSite(count, [size](int i) {
        return SiteEntry { {}, QByteArray(size, static_cast<char>('a' + i % 26)), 0, false };
    });
}

Site bulkSite(int count, qint64 size)
{
    // The body stays empty and only the length is kept, so a file of 200 MiB takes no such memory
    // here.
    return listSite(count, [size](int) { return SiteEntry { {}, {}, size, false }; });
}

} // namespace qb::bench
