// Decode + scan of generated Japanese pages of 1 MB and 10 MB, in the four
// encodings, through the real loadPageText (a temporary file) and scanPage.
//
//   bench_pagescan [rounds] [filter]   (best of rounds, default 3; only the
//                                       cases whose "encoding layout" holds
//                                       filter)
//   bench_pagescan crafted [kb...]     the two hostile pages of the scan
//                                      tests (default 64 and 128 KB), with
//                                      the process's peak memory after each
//   bench_pagescan memory KIND MB      one page's decode and scan, and its
//                                      peak memory over what the process held
//                                      before, against the page's size: KIND
//                                      "sjis", "utf8" or "ascii" (a page of
//                                      anchors with labels), "bare" (bare
//                                      "href=a/>" anchors, a hostile page) or
//                                      "varied" (the same with values that
//                                      differ: "href=1/>href=2/>..."), or
//                                      the path of a page file (MB unused)
//
// Two page layouts: "closed" closes every anchor with </a>, so the 10 MB page
// has 100,000 pieces; "grouped" closes every fourth anchor, so the 10 MB
// page has 25,000. Both are scanned whole.

#include "app/wiring.h"
#include "craftedpages.h"
#include "crawler/decode.h"
#include "crawler/scanpage.h"
#include "fakes.h"
#include "japanese.h"
#include "platform/codepage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace qb;

namespace {

// Drops every text it is given, so a run builds up no status records. Panel 3 still answers 手動,
// whatever was set, to code that reads it back.
class NullStatus : public StatusBar {
public:
    void setText(int, const QString&) override { }
    QString text(int panel) const override { return panel == 3 ? QStringLiteral(u"手動") : QString(); }
    void setPanelVisible(int, bool) override { }
};

// Stands in for the window: calls have no effect, and openPath reports failure.
class BenchShell : public Shell {
public:
    void setCaption(const QString&) override { }
    void setBusyPointer(bool) override { }
    void setProgress(Stage) override { }
    void showProgress(qint64, qint64) override { }
    void showProgressNote(const QString&) override { }
    bool openPath(const QString&) override { return false; }
};

enum class Enc { Sjis, Euc, Iso, Utf8 };
const char* name(Enc e)
{
    switch (e) {
    case Enc::Sjis:
        return "Shift_JIS";
    case Enc::Euc:
        return "EUC-JP";
    case Enc::Iso:
        return "ISO-2022-JP";
    case Enc::Utf8:
        return "UTF-8";
    }
    return "";
}

// Euc and Iso are converted from code page 932 bytes, so the text has to be expressible there for
// the four encodings to carry the same page.
QByteArray encode(Enc e, const QString& text)
{
    switch (e) {
    case Enc::Sjis:
        return cp932::encode(text);
    case Enc::Euc:
        return test::sjisToEucJp(cp932::encode(text));
    case Enc::Iso:
        return test::sjisToIso2022Jp(cp932::encode(text));
    case Enc::Utf8:
        return text.toUtf8();
    }
    return {};
}

// A page of the given size in bytes with `anchors` anchors: page links and
// image links with Japanese labels, each record padded to the same byte size.
QByteArray makePage(Enc e, qsizetype bytes, int anchors, bool grouped)
{
    const QString decl = e == Enc::Sjis ? QStringLiteral("Shift_JIS")
        : e == Enc::Iso                 ? QStringLiteral("ISO-2022-JP")
                                        : QString(); // EUC-JP and UTF-8 are found by the byte scan
    QString head = QStringLiteral(u"<html><head>");
    // Euc and Utf8 leave decl empty and get no meta tag, so the decoder must tell those two from
    // the bytes alone.
    if (!decl.isEmpty())
        head += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">")
                    .arg(decl);
    head += QStringLiteral(u"<title>速度試験の頁</title></head><body>\r\n");
    QByteArray out = encode(e, head);
    // The byte budget of one record, after the head is taken off and rounded down. For 1 MB and
    // 10,000 anchors, 1,048,576 less the head, over 10,000, gives 104, so the page ends slightly
    // under the size asked for.
    const qsizetype per = (bytes - out.size()) / anchors;
    for (int i = 0; i < anchors; ++i) {
        // In the grouped layout only records 3, 7, 11 and so on keep their </a>; the three before
        // each end in <br> and leave their anchors open.
        const bool close = !grouped || i % 4 == 3;
        const QString end = close ? QStringLiteral("</a>") : QStringLiteral("<br>");
        // arg() fills every %1 at once: record 2 links page2.html with 2 in its label, record 1
        // links img/p1.jpg around the thumbnail img/t1.gif.
        QString rec = i % 2 == 0
            ? QStringLiteral(u"<a href=\"page%1.html\">日本語の頁　第%1番</a>").arg(i)
            : QStringLiteral(u"<a href=\"img/p%1.jpg\"><img src=\"img/t%1.gif\" alt=\"写真%1\"></a>").arg(i);
        rec.replace(QStringLiteral("</a>"), end);
        rec += QStringLiteral(u"説明の文章です。");
        // The padding is counted on encoded bytes, because the same text differs in length: the
        // eight characters of the closing sentence take 16 bytes in Shift_JIS and 24 in UTF-8.
        // Records that already fill the budget go out unpadded.
        QByteArray r = encode(e, rec);
        if (r.size() < per)
            r += QByteArray(per - r.size() - 2, ' ') + "\r\n";
        out += r;
    }
    out += encode(e, QStringLiteral("</body></html>\r\n"));
    return out;
}

// The huge start times let the first measured round win the comparison in run(). They are also
// what comes back if the page file cannot be written in the first round.
struct Result {
    double decodeMs = 1e300;
    double scanMs = 1e300;
    int links = 0;
    crawler::ScanEnd end = crawler::ScanEnd::Done;
    double total() const { return decodeMs + scanMs; }
};

// Times one page over several rounds and keeps the decode and scan times of the round with the
// lowest sum, so the two figures belong together. Each round builds its own world and house, so no
// link table carries over from the round before.
Result run(const QByteArray& page, int rounds, const QString& dir)
{
    Result best;
    for (int round = 0; round < rounds; ++round) {
        test::World w;
        NullStatus status;
        BenchShell shell;
        House house(
            Ports { w.urlTimer, w.fileTimer, w.watchdog, w.stallTimer, w.clock, w.fetcher, w.robotsFetcher,
                w.files, w.store, w.prompt, shell, w.tree, w.list, status, w.commands, w.drainTimer });
        connectPorts(house);
        Shared& s = house.s;
        const QString path = dir + QStringLiteral("/page.htm");
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size())
                return best;
        }
        // Row 0 is the scanned page itself and has to exist before the scan, which is given its
        // URL and index 0. The links found come after it, hence the count less one below.
        s.table.links.assign(1, LinkRecord {});
        s.table.links[0].url = QStringLiteral("http://127.0.0.1/site/index.html");
        s.table.count = 1;
        growLinkTable(s.table);

        QElapsedTimer t;
        t.start();
        // The decode figure includes reading the file from disk.
        const QString text = crawler::loadPageText(path);
        const double decode = static_cast<double>(t.nsecsElapsed()) / 1e6;
        // Restarting here keeps the decode out of the scan figure.
        t.restart();
        const crawler::ScanEnd end
            = crawler::scanPage(house.crawler, text, { s.table.links[0].url, 0, true }).end;
        const double scan = static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (decode + scan < best.total()) {
            best.decodeMs = decode;
            best.scanMs = scan;
        }
        // The link count and the end come from the latest round, not the fastest; every round
        // scans the same bytes.
        best.links = s.table.count - 1;
        best.end = end;
    }
    return best;
}

// Any end other than Done, Failed included, prints as "warning".
const char* endName(crawler::ScanEnd e)
{
    return e == crawler::ScanEnd::Done ? "done" : "warning";
}

// ru_maxrss is in KB on Linux and never falls while the process lives. A row of crafted()
// therefore shows the highest peak up to that row, so sizes are best given in ascending order.
long peakMb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

int crafted(int argc, char** argv, const QString& dir)
{
    std::vector<int> sizes;
    // Sizes start at the third argument. atoi gives 0 for a word that is no number, which is
    // raised to 1 KB.
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty())
        sizes = { 64, 128 };
    std::printf("%-16s %8s %9s %7s %-8s %9s\n", "page", "size KB", "scan ms", "links", "end", "peak MB");
    for (const int kb : sizes) {
        for (const bool labels : { true, false }) {
            const qsizetype chars = qsizetype(kb) * 1024;
            // toLatin1 makes one byte of each character, so a page of 64 * 1024 characters is also
            // 64 KB on disk.
            const QByteArray page
                = (labels ? test::labelsToTheEnd(chars) : test::valuesToTheEnd(chars)).toLatin1();
            const Result r = run(page, 1, dir);
            std::printf("%-16s %8lld %9.1f %7d %-8s %9ld\n", labels ? "labels-to-end" : "values-to-end",
                static_cast<long long>(page.size() / 1024), r.scanMs, r.links, endName(r.end), peakMb());
        }
    }
    return 0;
}

// The process's resident and peak resident memory in KB (Linux).
long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The key includes its colon. From a line such as "VmRSS:   12345 kB" the key is cut off, the
    // blanks are trimmed and the first word, 12345, is returned; -1 means the file or the key was
    // not found.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Writes the page to disk and frees it, builds the house, resets the peak, and only then measures.
// This order keeps the making of the page and the fixed cost of the house out of the result.
int memory(const QByteArray& kind, int mb, const QString& dir)
{
    const qsizetype bytes = qsizetype(mb) * 1024 * 1024;
    const QString path = dir + QStringLiteral("/page.htm");
    {
        QByteArray page;
        // A file of that name is tried first, so a file called "bare" in the working directory
        // takes precedence over the built-in kind.
        if (QFileInfo(QString::fromLocal8Bit(kind)).isFile()) {
            QFile given(QString::fromLocal8Bit(kind));
            if (given.open(QIODevice::ReadOnly))
                page = given.readAll();
        } else if (kind == "bare") {
            // The unit is 8 bytes long. For 1 MB that is 131,071 copies and the final "<",
            // 1,048,569 bytes in all.
            page = QByteArray("href=a/>").repeated(bytes / 8 - 1) + "<";
        } else if (kind == "varied") {
            for (int i = 0; page.size() < bytes - 1; ++i)
                page += "href=" + QByteArray::number(i, 36) + "/>";
            page += "<";
        } else {
            // Any other word than those above, "sjis" and "ascii" is measured as UTF-8.
            const Enc e = kind == "sjis" ? Enc::Sjis : Enc::Utf8;
            if (kind == "ascii") {
                QByteArray rec;
                for (int i = 0; page.size() < bytes; ++i) {
                    rec = "<a href=\"page" + QByteArray::number(i) + ".html\">A page of the site, number "
                        + QByteArray::number(i) + "</a> and some words of text after it.\r\n";
                    page += rec;
                }
            } else {
                // One anchor for each 1024 bytes, so most of a record is padding; the timing runs
                // pack about ten times as many into the same size.
                page = makePage(e, bytes, static_cast<int>(bytes / 1024), false);
            }
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size())
            return 1;
    }
    const qint64 size = QFileInfo(path).size();
    // Quiet ports: the fakes' records of every status text would count too.
    test::World w;
    NullStatus status;
    BenchShell shell;
    House house(
        Ports { w.urlTimer, w.fileTimer, w.watchdog, w.stallTimer, w.clock, w.fetcher, w.robotsFetcher,
            w.files, w.store, w.prompt, shell, w.tree, w.list, status, w.commands, w.drainTimer });
    connectPorts(house);
    Shared& s = house.s;
    s.table.links.assign(1, LinkRecord {});
    s.table.links[0].url = QStringLiteral("http://127.0.0.1/site/index.html");
    s.table.count = 1;
    growLinkTable(s.table);
    s.fileType = QStringLiteral("jpg");
    // The peak from here on: the page built above is gone.
    {
        // Writing 5 to clear_refs makes Linux set VmHWM back to the present resident size. The
        // write is buffered and goes out when the block closes the file, ahead of the reading of
        // VmRSS.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            std::printf("(peak not reset: it counts the page's making)\n");
    }
    // Taken with the house already built, so both peaks below count only what decoding and
    // scanning add.
    const long before = statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    crawler::ScanEnd end = crawler::ScanEnd::Failed;
    long decodePeak = 0;
    double textMb = 0;
    {
        const QString text = crawler::loadPageText(path);
        // Read between the two steps, so this is the peak of the decode alone. The later reading
        // covers both steps and still holds the maximum after the text is freed.
        decodePeak = statusKb("VmHWM:") - before;
        // A QString holds two bytes per UTF-16 unit: 1,048,576 units make 2.0 MB.
        textMb = static_cast<double>(text.size()) * 2.0 / (1024.0 * 1024.0);
        end = crawler::scanPage(house.crawler, text, { s.table.links[0].url, 0, true }).end;
    }
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const long peak = statusKb("VmHWM:") - before;
    // The peak is in KB and the size in bytes: 30,720 KB over a page of 10,485,760 bytes prints as
    // 30.0 MB and 3.00 x the page.
    std::printf("%-6s %8.1f MB %8d links %-8s %9.0f ms  peak %7.1f MB = %.2f x the page\n", kind.constData(),
        static_cast<double>(size) / (1024.0 * 1024.0), s.table.count - 1, endName(end), ms,
        static_cast<double>(peak) / 1024.0, static_cast<double>(peak) * 1024.0 / static_cast<double>(size));
    std::printf("       its text %.1f MB; the peak after the decode %.1f MB\n", textMb,
        static_cast<double>(decodePeak) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without both KIND and MB the word falls through to the timing run, where it counts as one
    // round and KIND becomes the filter.
    if (argc > 3 && QByteArrayView(argv[1]) == "memory") {
        QTemporaryDir dir;
        crawler::buildJisToSjis();
        return memory(argv[2], std::max(1, atoi(argv[3])), dir.path());
    }
    if (argc > 1 && QByteArrayView(argv[1]) == "crafted") {
        QTemporaryDir dir;
        crawler::buildJisToSjis();
        return crafted(argc, argv, dir.path());
    }
    // At least one round has to run, or the start values of Result would be printed as times.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    crawler::buildJisToSjis();

    std::printf("%-12s %-8s %6s %9s %9s %9s %7s %-8s\n", "encoding", "layout", "size", "decode ms", "scan ms",
        "total ms", "links", "end");
    for (const bool grouped : { false, true }) {
        for (const Enc e : { Enc::Sjis, Enc::Euc, Enc::Iso, Enc::Utf8 }) {
            const QString key = QStringLiteral("%1 %2").arg(
                QLatin1String(name(e)), grouped ? QStringLiteral("grouped") : QStringLiteral("closed"));
            // The match is a case-sensitive part of a key such as "EUC-JP closed"; without a
            // filter every case passes.
            if (!key.contains(filter))
                continue;
            double totals[2] = { 0, 0 };
            for (int big = 0; big < 2; ++big) {
                // Both sizes have the same number of anchors per byte, so time that grows in step
                // with the size gives a ratio near 10 below, such as 120 ms over 12 ms, while
                // quadratic growth would near 100.
                const qsizetype bytes = big ? 10 * 1024 * 1024 : 1024 * 1024;
                const int anchors = big ? 100000 : 10000;
                const QByteArray page = makePage(e, bytes, anchors, grouped);
                const Result r = run(page, rounds, dir.path());
                totals[big] = r.total();
                std::printf("%-12s %-8s %5.1fM %9.1f %9.1f %9.1f %7d %-8s\n", name(e),
                    grouped ? "grouped" : "closed", static_cast<double>(page.size()) / (1024.0 * 1024.0),
                    r.decodeMs, r.scanMs, r.total(), r.links, endName(r.end));
            }
            std::printf("%-12s %-8s 10MB/1MB = %.2f\n", name(e), grouped ? "grouped" : "closed",
                totals[1] / totals[0]);
        }
    }
    return 0;
}
