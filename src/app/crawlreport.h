#pragma once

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
//   格納 <url> -> <path>    a file stored
//   既存 <url> -> <path>    a file already on disk, not fetched again
//   失敗 <url>: <reason>    a page or file given up (a link file not written)
//   除外 <url>: <reason>    a file its answer left out (too small, not of the type)
//   保存 <path>             the link file written
// Quiet, only the 失敗 lines.
namespace qb::headless {

class CrawlReport {
public:
    CrawlReport(ConsoleOut& out, bool quiet);

    void pageEnded(const QString& url, const QString& failure);
    // A file handed to a socket: what it ends as is told again.
    void fileStarted(const QString& url);
    void fileStored(const QString& url, const QString& path);
    void fileFailed(const QString& url, const QString& reason);
    // Left out by its answer: no failure, and not told with --quiet.
    void fileExcluded(const QString& url, const QString& reason);
    // A box the window would show: its title and its text on one line.
    void box(const QString& title, const QString& text);
    // The run is being stopped: the files Stop ends are not failures.
    void stopping() { stopping_ = true; }
    void linkFileSaved(const QString& path);
    void linkFileFailed(const QString& path, const QString& reason);
    void finish(const QString& finalText);

    int pagesHad() const { return pagesHad_; }

private:
    enum class Told { Stored, Failed };
    // True the first time this end of the file is told since it last set out.
    bool firstTelling(const QString& url, Told told);
    void say(const QString& text);

    ConsoleOut& out_;
    bool quiet_;
    bool stopping_ = false;
    int pagesHad_ = 0;
    QSet<QString> travelled_;
    QHash<QString, Told> told_;
};

// A box's text, or any text of several lines, as one line.
QString oneLine(const QString& text);

} // namespace qb::headless
