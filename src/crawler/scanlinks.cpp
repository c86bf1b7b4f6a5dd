#include "crawler/scanlinks.h"

#include "base/linkkind.h"
#include "base/urlkind.h"
#include "base/vocab.h"
#include "crawler/scantags.h"

#include <algorithm>
#include <limits>

namespace qb::crawler {

namespace {

// Where the host begins in a page URL "scheme://host...", or -1 when the URL
// has no scheme of that form.
qsizetype authorityStart(QStringView page)
{
    const qsizetype colon = schemeEnd(page);
    if (colon < 0 || !page.sliced(colon).startsWith(u"://"))
        return -1;
    return colon + 3;
}

QString concat(QStringView a, QStringView b)
{
    QString r;
    r.reserve(a.size() + b.size());
    r.append(a);
    r.append(b);
    return r;
}

bool isQuote(char16_t c)
{
    return c == u'"' || c == u'\'';
}
Pat quotePat(char16_t c)
{
    return c == u'\'' ? Pat::SQuote : Pat::DQuote;
}

// The first of piece characters 1..3 that is a quote, or 0.
int firstQuote(const Piece& pc)
{
    for (int i = 1; i <= 3; ++i)
        if (isQuote(pc.ch(i)))
            return i;
    return 0;
}

// Where an unquoted value ends: the first space, tab, line break or ">" at or
// after from.
qsizetype valueEnd(const Piece& pc, qsizetype from)
{
    return pc.find(Pat::Delim, from);
}

bool isAbsoluteAt(const Piece& pc, qsizetype i)
{
    return hasWebScheme(pc.text->view(i, pc.end));
}

// What the tag that holds a "src=" at `at` embeds: a frame's page, or a file.
Origin sourceOrigin(const ScanText& text, qsizetype at)
{
    constexpr qsizetype kTagReach = 512;
    for (qsizetype i = at - 1; i >= 0 && i >= at - kTagReach; --i) {
        if (text.at(i) == u'>')
            return Origin::Embed;
        if (text.at(i) != u'<')
            continue;
        const bool frame
            = text.startsWith(i + 1, u"frame", text.size()) || text.startsWith(i + 1, u"iframe", text.size());
        return frame ? Origin::Page : Origin::Embed;
    }
    return Origin::Embed;
}

LinkRecord* spare(LinkTable& t)
{
    const auto k = static_cast<std::size_t>(t.count);
    return t.count >= 0 && k < t.links.size() ? &t.links[k] : nullptr;
}

// An attribute value as the browser reads it: with its character references undone.
QString valueAt(const Piece& pc, qsizetype from, qsizetype to)
{
    return attrValue(pc.text->view(from, to));
}

bool overlong(qsizetype from, qsizetype to)
{
    return to - from > kMaxValueLength;
}

// A label runs to the next "<", which a hostile page puts at its very end:
// only the first kMaxLabelLength characters are copied, and fewer once the
// page's labels have used up its label room.
QString labelText(const Piece& pc, qsizetype from, qsizetype to)
{
    const qsizetype most = std::min(kMaxLabelLength, std::max(pc.text->labelRoom(), kSpentLabelLength));
    QString label = pc.mid(from, std::min(to, from + most));
    pc.text->spendLabelRoom(label.size());
    return label;
}

bool contentBeginsWithTag(const Piece& pc, qsizetype g)
{
    qsizetype i = g + 1;
    if (pc.text->at(i) == u'\r' && i < pc.end)
        ++i;
    if (pc.text->at(i) == u'\n' && i < pc.end)
        ++i;
    return i < pc.end && pc.text->at(i) == u'<';
}

} // namespace

std::optional<QString> resolveLinkUrl(QStringView page, QStringView value)
{
    const qsizetype host = authorityStart(page);
    if (value.startsWith(u"//")) {
        const QStringView scheme = host > 0 ? page.first(host - 3) : QStringView(u"http");
        return concat(concat(scheme, u":"), value);
    }
    if (value.startsWith(u'/')) {
        // Without "scheme://" the host is taken to begin where "http://" would end.
        const qsizetype from = host > 0 ? host : 7;
        const qsizetype p = from < page.size() ? page.indexOf(u'/', from) : -1;
        return concat(p >= 0 ? page.first(p) : page, value);
    }
    if (isWebUrl(value))
        return value.toString();
    if (schemeEnd(value) >= 0)
        return std::nullopt;

    // The host's root: nothing relative may climb above it.
    QStringView root;
    QString rootWithSlash;
    if (host > 0) {
        const qsizetype slash = page.indexOf(u'/', host);
        if (slash >= 0) {
            root = page.first(slash + 1);
        } else {
            rootWithSlash = concat(page, u"/");
            root = rootWithSlash;
        }
    }
    // The base runs to the page's last "/"; each "../" moves it back to the one before.
    qsizetype slash = page.lastIndexOf(u'/');
    if (value.startsWith(u"./")) {
        value = value.sliced(2);
    } else {
        while (value.startsWith(u"../")) {
            slash = slash > 0 ? page.lastIndexOf(u'/', slash - 1) : -1;
            value = value.sliced(3);
        }
    }
    const QStringView base = slash >= 0 ? page.first(slash + 1) : QStringView();
    return concat(base.size() < root.size() ? root : base, value);
}

QString tidyLabel(QString label)
{
    const qsizetype crlf = label.indexOf(u"\r\n");
    if (crlf >= 0)
        label.replace(crlf, 2, u' ');
    // Replacing the first pair of spaces until none is left leaves every run as one space.
    char16_t* const begin = reinterpret_cast<char16_t*>(label.data());
    char16_t* o = begin;
    for (const char16_t* i = begin; i != begin + label.size(); ++i)
        if (!(*i == u' ' && o != begin && o[-1] == u' '))
            *o++ = *i;
    label.truncate(o - begin);
    return label;
}

void writeCandidate(ScanSink& sink, const QString& url, int ticked)
{
    LinkTable& t = sink.table;
    growLinkTable(t);
    LinkRecord& r = *spare(t);
    // A link named twice in a row (a picture and its caption) shares the text.
    const LinkRecord* before = t.count > 0 ? &t.links[static_cast<std::size_t>(t.count - 1)] : nullptr;
    r.url = before && before->url == url ? before->url : url;
    r.title.clear();
    r.ticked = ticked;
    r.kind = LinkKind::ByUrl;
    r.contentType.clear();
    // A fresh candidate has no children of its own, whatever the slot held.
    r.firstChild = 0;
    r.lastChild = 0;
}

bool acceptCandidate(ScanSink& sink, Origin origin)
{
    LinkTable& t = sink.table;
    LinkRecord* r = spare(t);
    if (!r)
        return false;
    const bool page = isPageUrl(r->url);
    if (!page && isCandidateUrl(r->url))
        r->kind = origin == Origin::Page ? LinkKind::PageCandidate : LinkKind::FileCandidate;
    if (!page && r->kind != LinkKind::PageCandidate && sink.smallerSizes.contains(r->url))
        return true; // a smaller size of an image whose largest is taken
    if (t.count == std::numeric_limits<int>::max())
        return false;
    ++t.count;
    growLinkTable(t); // the table keeps its spare slot
    return true;
}

SourceStep addSourceLink(ScanSink& sink, const ScannedPage& page, const Piece& pc)
{
    const char16_t c1 = pc.ch(1);
    if (isQuote(c1) && pc.ch(2) == c1)
        return { 1, true }; // an empty value

    qsizetype from = pc.begin;
    qsizetype end = -1;
    if (const int q = firstQuote(pc)) {
        from = pc.begin + q;
        end = pc.find(quotePat(pc.ch(q)), from);
    } else {
        end = valueEnd(pc, pc.begin + 1);
    }
    if (end < 0)
        return { 0, true };
    const qsizetype next = end - pc.begin + 1;
    if (overlong(from, end))
        return { next, true };

    const std::optional<QString> url = resolveLinkUrl(page.url, valueAt(pc, from, end));
    if (!url)
        return { next, true };
    writeCandidate(sink, *url, page.ticked);
    if (!acceptCandidate(sink, sourceOrigin(*pc.text, pc.begin)))
        return { next, false };
    return { next, true };
}

void addAnchorLink(ScanSink& sink, const ScannedPage& page, const Piece& pc)
{
    // The quoted absolute forms: a quote among characters 1 to 3 right before "http:".
    for (int q = 1; q <= 3; ++q) {
        const char16_t quote = pc.ch(q);
        if (!isQuote(quote) || !isAbsoluteAt(pc, pc.begin + q))
            continue;
        const qsizetype from = pc.begin + q;
        qsizetype start = pc.find(quotePat(quote), from);
        if (start < 0 || overlong(from, start))
            return;
        writeCandidate(sink, valueAt(pc, from, start), page.ticked);
        if (!labelAnchor(sink, start, pc))
            return;

        // A pop-up target: window.open('http...') anywhere in the piece.
        const qsizetype w = pc.find(Pat::WindowOpen, pc.begin);
        if (w < 0)
            return;
        const qsizetype t = w + ScanText::length(Pat::WindowOpen) + 2; // past "('"
        if (!isAbsoluteAt(pc, t))
            return;
        const qsizetype paren = pc.find(Pat::RParen, t);
        if (paren < 0 || paren - t - 1 < 0 || overlong(t, paren - 1))
            return;
        writeCandidate(sink, valueAt(pc, t, paren - 1), page.ticked);
        labelAnchor(sink, start, pc);
        return;
    }

    // Relative or unquoted forms.
    qsizetype from = pc.begin;
    qsizetype start = -1;
    if (const int q = firstQuote(pc)) {
        from = pc.begin + q;
        start = pc.find(quotePat(pc.ch(q)), from);
    } else {
        const char16_t c1 = pc.ch(1);
        const bool blank = c1 == u' ' || c1 == u'\t' || c1 == u'\r' || c1 == u'\n';
        start = valueEnd(pc, blank ? pc.begin + 1 : pc.begin);
    }
    if (start < 0 || overlong(from, start))
        return;
    const std::optional<QString> url = resolveLinkUrl(page.url, valueAt(pc, from, start));
    if (!url)
        return;
    writeCandidate(sink, *url, page.ticked);
    labelAnchor(sink, start, pc);
}

bool labelAnchor(ScanSink& sink, qsizetype& start, const Piece& pc)
{
    LinkTable& t = sink.table;
    LinkRecord* cand = spare(t);
    if (!cand || start < 0)
        return false;

    QString label;
    const qsizetype g = pc.find(Pat::Gt, start);
    if (g >= 0) {
        start = pc.find(Pat::Lt, start);
        if (contentBeginsWithTag(pc, g)) {
            if (start < 0)
                return false;
            const qsizetype a = pc.find(Pat::Alt, start);
            if (a >= 0) {
                const qsizetype v = a + ScanText::length(Pat::Alt); // the value's first character
                const char16_t q = pc.text->at(v);
                if (isQuote(q) && v < pc.end) {
                    start = pc.find(quotePat(q), v + 1);
                    if (start < 0)
                        return false;
                    label = labelText(pc, v + 1, start);
                } else {
                    start = valueEnd(pc, v + 1);
                    if (start < 0)
                        return false;
                    label = labelText(pc, v, start);
                }
            } else if (const qsizetype f = pc.find(Pat::Font, start); f >= 0) {
                const qsizetype g2 = pc.find(Pat::Gt, f);
                const qsizetype e = pc.find(Pat::Lt, g2);
                if (g2 < 0 || e < 0)
                    return false;
                start = e;
                label = labelText(pc, g2 + 1, e);
                if (label.isEmpty())
                    label = cand->url;
            } else {
                label = cand->url;
            }
        } else {
            if (start < 0 || start - g - 1 < 0)
                return false;
            label = labelText(pc, g + 1, start);
        }
    }

    label = tidyLabel(std::move(label));
    if (!sink.autoMode || !isPageUrl(cand->url)) {
        const LinkRecord* before = t.count > 0 ? &t.links[static_cast<std::size_t>(t.count - 1)] : nullptr;
        cand->title = before && before->title == label ? before->title : std::move(label);
    }
    return acceptCandidate(sink);
}

} // namespace qb::crawler
