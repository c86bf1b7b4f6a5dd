#pragma once

#include "base/filejob.h"
#include "crawler/crawler.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace qb {
class ConsoleOut;
}

// The lines a crawl without a window writes, one per page, per file stored
// or given up, per box the window would show, and the window's final text
// last. Each begins with a word to grep for:
//   ページ <url>            a page read and scanned
//   格納 <url> -> <path>    a file stored (beside another file of its name: said so)
//   既存 <url> -> <path>    a file already on disk, not stored again
//   失敗 <url>: <reason>    a page or file given up (a link file not written)
//   除外 <url>: <reason>    a file its answer left out (too small, not of the type)
//   保存 <path>             the link file written
//   集計 格納 N、既存 N、重複 N、除外 N、失敗 N   the files' counts, before the final text
// Quiet, only the 失敗 lines.
namespace qb::headless {

class CrawlReport {
public:
    CrawlReport(ConsoleOut& out, bool quiet);

    void pageEnded(const crawler::PageEnd& end);
    // A file that began to travel: what it ends as is told again.
    void fileStarted(const FileJob& job);
    // Stored, found, given up or left out (by its answer: no failure, and not
    // told with --quiet); a file Stop ends is not told.
    void fileEnded(const FileResult& result);
    // A box the window would show: its title and its text on one line.
    void box(const QString& title, const QString& text);
    // The run is being stopped: the files Stop ends are not failures.
    void stopping() { stopping_ = true; }
    void linkFileSaved(const QString& path);
    void linkFileFailed(const QString& path, const QString& reason);
    // The counts' line (duplicates: listings of a file listed before), then the final text.
    void finish(const QString& finalText, int duplicates);

    int pagesHad() const { return pagesHad_; }
    // Files whose last word was 失敗, those left out by robots.txt or by their size not counted.
    int filesFailed() const;

private:
    enum class Told { Stored, Renamed, Found, Failed, LeftOut };
    // True the first time this end of the file is told since it last set out.
    bool firstTelling(const QString& url, Told told);
    static bool storedEnd(Told told);
    int count(Told told) const;
    void say(const QString& text);

    ConsoleOut& out_;
    bool quiet_;
    bool stopping_ = false;
    int pagesHad_ = 0;
    QHash<QString, Told> told_; // each file's last end told
};

// A box's text, or any text of several lines, as one line.
QString oneLine(const QString& text);

} // namespace qb::headless
