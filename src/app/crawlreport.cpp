#include "app/crawlreport.h"

#include "base/courtesy.h"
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

// Left out on purpose, not failed: robots.txt forbids the file. (A file its
// answer left out, told by fileExcluded, counts here too.)
bool isLeftOut(const QString& reason)
{
    return reason.startsWith(kRobotsExcluded);
}

} // namespace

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

void CrawlReport::say(const QString& text)
{
    if (!quiet_)
        out_.line(text);
}

bool CrawlReport::firstTelling(const QString& url, Told told)
{
    const auto it = told_.constFind(url);
    if (it != told_.constEnd() && storedEnd(it.value()) == storedEnd(told))
        return false;
    told_.insert(url, told);
    return true;
}

bool CrawlReport::storedEnd(Told told)
{
    return told == Told::Stored || told == Told::Renamed || told == Told::Found;
}

int CrawlReport::count(Told told) const
{
    return static_cast<int>(std::count(told_.cbegin(), told_.cend(), told));
}

int CrawlReport::filesFailed() const
{
    return count(Told::Failed);
}

void CrawlReport::pageEnded(const QString& url, const QString& failure)
{
    if (stopping_)
        return;
    if (!failure.isEmpty()) {
        out_.line(kFailed + url + kBecause + failure);
        return;
    }
    ++pagesHad_;
    say(kPage + url);
}

void CrawlReport::fileStarted(const QString& url)
{
    told_.remove(url);
}

void CrawlReport::fileStored(const QString& url, const QString& path, collector::StoredFile::How how)
{
    using How = collector::StoredFile::How;
    const Told told = how == How::Found ? Told::Found : how == How::Renamed ? Told::Renamed : Told::Stored;
    // Every later batch that lists the file again shows it stored again.
    if (!firstTelling(url, told))
        return;
    say((told == Told::Found ? kOnDisk : kStored) + url + kArrow + path
        + (told == Told::Renamed ? kRenamed : QString()));
}

void CrawlReport::fileFailed(const QString& url, const QString& reason)
{
    if (stopping_ || !firstTelling(url, isLeftOut(reason) ? Told::LeftOut : Told::Failed))
        return;
    out_.line(kFailed + url + kBecause + oneLine(reason));
}

void CrawlReport::fileExcluded(const QString& url, const QString& reason)
{
    if (stopping_ || !firstTelling(url, Told::LeftOut))
        return;
    say(kExcluded + url + kBecause + oneLine(reason));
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
    out_.clearBar();
    const auto n = [](int v) { return QString::number(v); };
    say(kCounts + QStringLiteral(u"格納 ") + n(count(Told::Stored) + count(Told::Renamed))
        + QStringLiteral(u"、既存 ") + n(count(Told::Found)) + QStringLiteral(u"、重複 ") + n(duplicates)
        + QStringLiteral(u"、除外 ") + n(count(Told::LeftOut)) + QStringLiteral(u"、失敗 ")
        + n(count(Told::Failed)));
    say(finalText);
}

} // namespace qb::headless
