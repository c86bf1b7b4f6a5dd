/*
 * Writes the progress of a crawl as lines of text and keeps the tallies behind its closing
 * summary. Events about pages and files come in one at a time, and told_ remembers the last end
 * reported for each URL, so a repeated result is neither printed nor counted twice. Failures go
 * straight to the output, while other lines pass through say(), which drops them when quiet. Once
 * stopping() has been called, page ends and failed or excluded files are ignored, but stored files
 * are still reported.
 */
#include "app/crawlreport.h"

#include "platform/console/consoleout.h"

#include <QStringList>

#include <algorithm>

namespace qb::headless {

namespace {

const QString kPage = QStringLiteral(u"ページ ");
const QString kStored = QStringLiteral(u"格納 ");
const QString kOnDisk = QStringLiteral(u"既存 ");
const QString kFailed = QStringLiteral(u"失敗 ");
const QString kSaved = QStringLiteral(u"保存 ");
const QString kExcluded = QStringLiteral(u"除外 ");
const QString kArrow = QStringLiteral(" -> ");
const QString kBecause = QStringLiteral(": ");
const QString kRenamed = QStringLiteral(u" （同名の別のファイルがあるため番号付きの名前で格納）");
const QString kCounts = QStringLiteral(u"集計 ");

} // namespace

// Trims each line, drops the empty ones and joins the rest: "a", an empty line and " b " become "a
// b". Empty text stays empty.
QString oneLine(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('\n'));
    for (QString& p : parts)
        p = p.trimmed();
    parts.removeAll(QString());
    // A line that ends in Japanese punctuation needs no space after it.
    QString line;
    for (const QString& p : parts) {
        if (!line.isEmpty() && !line.endsWith(u'、') && !line.endsWith(u'。'))
            line += u' ';
        line += p;
    }
    return line;
}

CrawlReport::CrawlReport(ConsoleOut& out, bool quiet)
    : out_(out)
    , quiet_(quiet)
{
}

// Quiet silences only what goes through here; a line that must appear regardless calls out_.line()
// directly.
void CrawlReport::say(const QString& text)
{
    if (!quiet_)
        out_.line(text);
}

bool CrawlReport::firstTelling(const QString& url, Told told)
{
    const auto it = told_.constFind(url);
    // Compares the groups, not the exact ends: a file stored and later found on disk is one
    // success, so it stays counted as stored. A failure followed by a success differs, is told,
    // and replaces the failure in the counts.
    if (it != told_.constEnd() && storedEnd(it.value()) == storedEnd(told))
        return false;
    told_.insert(url, told);
    return true;
}

bool CrawlReport::storedEnd(Told told)
{
    return told == Told::Stored || told == Told::Renamed || told == Told::Found;
}

// Each URL has one entry in told_, so a file is counted once, under its latest recorded end.
int CrawlReport::count(Told told) const
{
    return static_cast<int>(std::count(told_.cbegin(), told_.cend(), told));
}

int CrawlReport::filesFailed() const
{
    return count(Told::Failed);
}

void CrawlReport::pageEnded(const crawler::PageEnd& end)
{
    // A page that ends during a stop is not printed and does not add to pagesHad_ either, even if
    // it was read.
    if (stopping_)
        return;
    if (!end.had()) {
        out_.line(kFailed + end.url + kBecause + textOf(end.failure));
        return;
    }
    ++pagesHad_;
    say(kPage + end.url);
}

void CrawlReport::fileStarted(const FileJob& job)
{
    // Forgetting the old end lets a second failure of the same file be told again, and takes the
    // file out of the counts until it ends anew.
    told_.remove(job.url);
}

void CrawlReport::fileEnded(const FileResult& r)
{
    const QString& url = r.job.url;
    switch (r.status) {
    case FileStatus::Stored:
    case FileStatus::AlreadyThere: {
        const Told told = r.status == FileStatus::AlreadyThere ? Told::Found
            : r.renamed                                        ? Told::Renamed
                                                               : Told::Stored;
        // Every later batch that lists the file again shows it stored again.
        if (!firstTelling(url, told))
            return;
        say((told == Told::Found ? kOnDisk : kStored) + url + kArrow + r.path
            + (told == Told::Renamed ? kRenamed : QString()));
        return;
    }
    case FileStatus::Failed: {
        // Left out on purpose, not failed: robots.txt forbids the file.
        const Told told = r.reason.kind == FailKind::RobotsExcluded ? Told::LeftOut : Told::Failed;
        // stopping_ is tested first, so a file cut short by the stop leaves no entry in told_ and
        // does not count as failed.
        if (stopping_ || !firstTelling(url, told))
            return;
        out_.line(kFailed + url + kBecause + oneLine(textOf(r.reason)));
        return;
    }
    case FileStatus::Excluded:
        if (stopping_ || !firstTelling(url, Told::LeftOut))
            return;
        say(kExcluded + url + kBecause + oneLine(textOf(r.reason)));
        return;
    case FileStatus::Stopped: // not a failure: the next run goes on with it
        return;
    }
}

void CrawlReport::box(const QString& title, const QString& text)
{
    say(title + u' ' + oneLine(text));
}

void CrawlReport::linkFileSaved(const QString& path)
{
    say(kSaved + path);
}

void CrawlReport::linkFileFailed(const QString& path, const QString& reason)
{
    out_.line(kFailed + path + kBecause + oneLine(reason));
}

void CrawlReport::finish(const QString& finalText, int duplicates)
{
    // The bar is cleared even when quiet, though neither line below is then written.
    out_.clearBar();
    const auto n = [](int v) { return QString::number(v); };
    // Files stored under a numbered name count as stored. The duplicates come from the caller,
    // since told_ holds one entry per URL and cannot show repeats.
    say(kCounts + QStringLiteral(u"格納 ") + n(count(Told::Stored) + count(Told::Renamed))
        + QStringLiteral(u"、既存 ") + n(count(Told::Found)) + QStringLiteral(u"、重複 ") + n(duplicates)
        + QStringLiteral(u"、除外 ") + n(count(Told::LeftOut)) + QStringLiteral(u"、失敗 ")
        + n(count(Told::Failed)));
    say(finalText);
}

} // namespace qb::headless
