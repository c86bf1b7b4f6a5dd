/*
 * Finds the style sheets a page links and appends the files their url()s name to the shared link
 * table. Listing the sheets only reads the markup; adding their links changes the table, and works
 * only while the current page's children are its last entries.
 */
#include "crawler/scansheets.h"

#include "crawler/crawlstate.h"
#include "crawler/scancss.h"
#include "crawler/scantags.h"

#include <QSet>

#include <limits>
#include <utility>

namespace qb::crawler {

namespace {

// rel holds "stylesheet" as one of its words, in any case.
bool isStylesheetRel(QStringView rel)
{
    for (const QStringView word : rel.tokenize(u' ', Qt::SkipEmptyParts))
        if (nameIs(word.trimmed(), u"stylesheet"))
            return true;
    return false;
}

} // namespace

QStringList stylesheetsOf(QStringView html, const QString& pageUrl)
{
    QStringList out;
    QSet<QString> seen;
    TagWalker w(html);
    for (TagWalker::Item item = w.next(); item != TagWalker::Item::End; item = w.next()) {
        if (item != TagWalker::Item::Tag || !nameIs(w.tagName(), u"link"))
            continue;
        bool sheet = false;
        QStringView href;
        for (const TagAttr& a : w.attrs()) {
            // One rel naming a style sheet is enough, while the first href that isn't empty wins.
            if (nameIs(a.name, u"rel"))
                sheet = sheet || isStylesheetRel(a.value);
            else if (nameIs(a.name, u"href") && href.isEmpty())
                href = a.value;
        }
        if (!sheet || href.isEmpty() || href.size() > kMaxValueLength)
            continue;
        const std::optional<QString> url = resolveLinkUrl(pageUrl, QString(attrValue(href)).trimmed());
        // Duplicates are judged after resolving, so two spellings of one address give one entry.
        if (url && !seen.contains(*url)) {
            seen.insert(*url);
            out << *url;
        }
    }
    return out;
}

bool addSheetLinks(Ctx& ctx, QStringView css, const QString& sheetUrl, int ticked)
{
    Shared& s = ctx.s;
    const int cur = ctx.own.frontier.cursor();
    if (cur < 0 || static_cast<std::size_t>(cur) >= s.table.links.size())
        return true;
    const int first = s.table.count;
    // The page's children must run up to the table's end for the sheet's to follow on.
    const int hadFirst = s.table.links[static_cast<std::size_t>(cur)].firstChild;
    const int hadLast = s.table.links[static_cast<std::size_t>(cur)].lastChild;
    // Children are a single unbroken range, and a firstChild of 0 means there are none. Children 5
    // to 9 can grow when the count is 10; at 12 the range would take in entries 10 and 11, so
    // nothing is added.
    if (hadFirst != 0 && hadLast != first - 1)
        return true;
    ScanSink sink;
    sink.autoMode = s.has(flag::autoMode);
    bool ok = true;
    for (const QString& value : cssUrls(css, kMaxValueLength)) {
        const std::optional<QString> url = resolveLinkUrl(sheetUrl, value);
        if (!url)
            continue;
        writeCandidate(sink, *url, ticked);
        if (!acceptCandidate(sink, Origin::Embed)) {
            // The links accepted before the failure are still moved to the table below.
            ok = false;
            break;
        }
    }
    for (int i = 0; i < sink.table.count && s.table.count < std::numeric_limits<int>::max(); ++i) {
        growLinkTable(s.table);
        s.table.links[static_cast<std::size_t>(s.table.count)]
            = std::move(sink.table.links[static_cast<std::size_t>(i)]);
        ++s.table.count;
    }
    growLinkTable(s.table); // the table keeps its spare slot
    // Taken only after the last growth, which may move the records and leave an earlier reference
    // dangling.
    LinkRecord& page = s.table.links[static_cast<std::size_t>(cur)];
    if (s.table.count > first) {
        // An existing first child stays: 5 to 9 with three more links becomes 5 to 12.
        if (hadFirst == 0)
            page.firstChild = first;
        page.lastChild = s.table.count - 1;
    }
    return ok;
}

} // namespace qb::crawler
