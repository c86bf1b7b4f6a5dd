#include "app/crawlreport.h"

#include "platform/console/consoleout.h"

#include <QStringList>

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

} // namespace

QString oneLine(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('\n'));
    for (QString& p : parts)
        p = p.trimmed();
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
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
    if (it != told_.constEnd() && it.value() == told)
        return false;
    told_.insert(url, told);
    return true;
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
    travelled_.insert(url);
    told_.remove(url);
}

void CrawlReport::fileStored(const QString& url, const QString& path)
{
    // Every later batch that lists the file again shows it stored again.
    if (!firstTelling(url, Told::Stored))
        return;
    say((travelled_.contains(url) ? kStored : kOnDisk) + url + kArrow + path);
}

void CrawlReport::fileFailed(const QString& url, const QString& reason)
{
    if (stopping_ || !firstTelling(url, Told::Failed))
        return;
    out_.line(kFailed + url + kBecause + oneLine(reason));
}

void CrawlReport::fileExcluded(const QString& url, const QString& reason)
{
    if (stopping_ || !firstTelling(url, Told::Failed))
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

void CrawlReport::finish(const QString& finalText)
{
    out_.clearBar();
    say(finalText);
}

} // namespace qb::headless
