/*
 * Walks a page's markup once and adds the URLs it finds in picture, style and script attributes,
 * in style and script elements and in sharing tags to the sink's link table. run takes items from
 * a TagWalker, tag sorts each attribute by kind, attribute decodes the value and takes it apart,
 * and add resolves a URL, looks it up and writes it. A stop or a failure travels back up the same
 * path and ends the walk. The page's earlier links must be in the table beforehand, as the lookup
 * is built from them.
 */
#include "crawler/scanembeds.h"

#include "base/urlkind.h"
#include "crawler/scancss.h"
#include "crawler/scanlinks.h"
#include "crawler/scanscript.h"
#include "crawler/scansrcset.h"
#include "crawler/scantags.h"
#include "crawler/scanurllike.h"

#include <QHash>

#include <array>
#include <optional>

namespace qb::crawler {

namespace {

// How a value is taken apart: Srcset and Style can give several URLs, Single and Background are
// one URL as a whole, and Script is searched for quoted strings. Single must look like a URL
// first, which Background need not.
enum class Kind { None, Srcset, Single, Style, Script, Background };

constexpr std::array<QStringView, 7> kSingle = { u"data-src", u"data-lazy-src", u"data-original",
    u"data-full", u"data-large", u"data-orig-file", u"data-large-file" };

// The tag matters only for srcset and background: a background on a td counts, while on a div it
// gives None.
Kind kindOf(QStringView tag, QStringView attr)
{
    if (nameIs(attr, u"srcset"))
        return nameIs(tag, u"img") || nameIs(tag, u"source") ? Kind::Srcset : Kind::None;
    if (nameIs(attr, u"data-srcset") || nameIs(attr, u"data-lazy-srcset"))
        return Kind::Srcset;
    if (nameIs(attr, u"style"))
        return Kind::Style;
    if (nameIs(attr, u"onclick"))
        return Kind::Script;
    if (nameIs(attr, u"background"))
        return nameIs(tag, u"body") || nameIs(tag, u"td") || nameIs(tag, u"th") || nameIs(tag, u"table")
            ? Kind::Background
            : Kind::None;
    for (const QStringView n : kSingle)
        if (nameIs(attr, n))
            return Kind::Single;
    return Kind::None;
}

// The element's alt, or else its title; the first of each counts, as in a browser.
QString labelOf(const std::vector<TagAttr>& attrs)
{
    const TagAttr* alt = nullptr;
    const TagAttr* title = nullptr;
    for (const TagAttr& a : attrs) {
        if (!alt && nameIs(a.name, u"alt"))
            alt = &a;
        else if (!title && nameIs(a.name, u"title"))
            title = &a;
    }
    // An alt of nothing but blanks counts as missing: with a title "Beach" beside it the label is
    // Beach, and with no title it is empty.
    const TagAttr* use = alt && !alt->value.trimmed().isEmpty() ? alt : title;
    if (!use)
        return {};
    // Cut while still a view, so a title of 100,000 characters costs a copy of 1024.
    return tidyLabel(use->value.first(std::min(use->value.size(), kMaxLabelLength)).toString());
}

class EmbedScan {
public:
    EmbedScan(ScanSink& sink, const ScannedPage& page, int first, const std::function<bool()>& stops)
        : sink_(sink)
        , page_(page)
        , stops_(stops)
        , first_(first)
    {
    }

    EmbedEnd run(QStringView page);

private:
    // Go carries on, Stop means stops_ answered true, and Fail means add could not count a
    // candidate.
    enum class Step { Go, Stop, Fail };
    Step tag(const TagWalker& w);
    Step attribute(Kind kind, QStringView raw, const QString& label);
    bool add(QStringView value, const QString& label);
    bool addCss(QStringView css, const QString& label);
    bool addScript(QStringView code, const QString& label);
    void label(LinkRecord& r, const QString& label) const;
    const QHash<QString, int>& seen();

    // Held by reference, so the sink, the page and the stop function must outlive the scan.
    ScanSink& sink_;
    const ScannedPage& page_;
    const std::function<bool()>& stops_;
    int first_;
    // URL -> its table index; made at the first candidate, as most pages have none.
    std::optional<QHash<QString, int>> seen_;
};

const QHash<QString, int>& EmbedScan::seen()
{
    if (!seen_) {
        seen_.emplace();
        const auto& links = sink_.table.links;
        // Bounded by count as well as by size, since the slot at count is spare and may hold an
        // abandoned candidate. Of a URL listed twice the first index stays.
        for (int i = std::max(first_, 0); i < sink_.table.count && static_cast<std::size_t>(i) < links.size();
             ++i)
            if (!seen_->contains(links[static_cast<std::size_t>(i)].url))
                seen_->insert(links[static_cast<std::size_t>(i)].url, i);
    }
    return *seen_;
}

// Pages keep an empty label in automatic mode, as anchors to them do.
void EmbedScan::label(LinkRecord& r, const QString& text) const
{
    if (!sink_.autoMode || !isPageUrl(r.url))
        r.title = text;
}

// false: the candidate could not be counted, and the scan must end.
bool EmbedScan::add(QStringView value, const QString& text)
{
    LinkTable& s = sink_.table;
    // "#..." names a part of this page (url(#default#VML), say), not a file.
    if (value.isEmpty() || value.size() > kMaxValueLength || value.startsWith(u'#'))
        return true;
    const std::optional<QString> url = resolveLinkUrl(page_.url, value);
    if (!url)
        return true;
    // The index is checked against the table before it is used. A known URL gains a label only
    // when it has none, so a label found earlier is never overwritten.
    if (const auto it = seen().constFind(*url); it != seen().constEnd()) {
        const auto i = static_cast<std::size_t>(*it);
        if (i < s.links.size() && s.links[i].url == *url && s.links[i].title.isEmpty())
            label(s.links[i], text);
        return true;
    }
    // The order matters: writeCandidate clears the spare slot's title, so the label comes after
    // it, and acceptCandidate moves count past the slot, so the label comes before that.
    writeCandidate(sink_, *url, page_.ticked);
    label(s.links[static_cast<std::size_t>(s.count)], text);
    const int slot = s.count;
    if (!acceptCandidate(sink_, Origin::Embed))
        return false;
    // acceptCandidate also returns true for a smaller picture size it leaves out. count then still
    // equals slot and the next candidate reuses the slot, so its index must not be remembered.
    // seen_ is set here because the lookup above has made it.
    if (s.count > slot)
        seen_->insert(*url, slot);
    return true;
}

// A value that is too long or does not parse gives nothing; either way a stop is looked for.
EmbedScan::Step EmbedScan::attribute(Kind kind, QStringView raw, const QString& text)
{
    // The limit is on the raw text, before character references are undone: 65,536 characters are
    // still read, one more is passed over.
    if (raw.size() <= kMaxAttrLength) {
        const QString v = attrValue(raw);
        if (kind == Kind::Single && looksLikeUrl(v) && !add(QStringView(v).trimmed(), text))
            return Step::Fail;
        if (kind == Kind::Srcset)
            for (const QStringView url : srcsetUrls(v))
                if (!add(url, text))
                    return Step::Fail;
        if (kind == Kind::Style && !addCss(v, text))
            return Step::Fail;
        if (kind == Kind::Background && !add(QStringView(v).trimmed(), text))
            return Step::Fail;
        if (kind == Kind::Script && !addScript(v, text))
            return Step::Fail;
    }
    return stops_() ? Step::Stop : Step::Go;
}

bool EmbedScan::addCss(QStringView css, const QString& text)
{
    for (const QString& url : cssUrls(css, kMaxValueLength))
        if (!add(url, text))
            return false;
    return true;
}

// The quoted URLs of files of the named types a script names: popup('a.jpg'), a JSON "https:\/\/h\/b.jpg".
bool EmbedScan::addScript(QStringView code, const QString& text)
{
    for (const QString& value : scriptStrings(code, kMaxValueLength)) {
        const QStringView v = QStringView(value).trimmed();
        if (!looksLikeUrl(v))
            continue;
        const std::optional<QString> url = resolveLinkUrl(page_.url, v);
        if (url && namesKnownFile(*url) && !add(v, text))
            return false;
    }
    return true;
}

// The picture a page gives for sharing: <meta property="og:image" content=...>
// and its kin, most often the full size of the post's picture.
const TagAttr* sharedImageOf(const TagWalker& w)
{
    if (!nameIs(w.tagName(), u"meta"))
        return nullptr;
    // The attributes may come in either order, so the loop gathers both halves before deciding: a
    // content ahead of its property works as well as one after it.
    bool named = false;
    const TagAttr* content = nullptr;
    for (const TagAttr& a : w.attrs()) {
        if (nameIs(a.name, u"property") || nameIs(a.name, u"name")) {
            const QString v = attrValue(a.value).trimmed();
            named = named || nameIs(v, u"og:image") || nameIs(v, u"og:image:url")
                || nameIs(v, u"og:image:secure_url") || nameIs(v, u"twitter:image");
        } else if (!content && nameIs(a.name, u"content")) {
            content = &a;
        }
    }
    return named ? content : nullptr;
}

// resolveLinkUrl gives no link for such an href, so only the strings quoted inside it can name
// files. Leading blanks and case do not matter: " JavaScript:popup('a.jpg')" counts.
bool isJavascript(QStringView value)
{
    return value.trimmed().startsWith(u"javascript:", Qt::CaseInsensitive);
}

EmbedScan::Step EmbedScan::tag(const TagWalker& w)
{
    QString text;
    bool labelled = false;
    for (const TagAttr& a : w.attrs()) {
        Kind kind = kindOf(w.tagName(), a.name);
        if (kind == Kind::None && nameIs(a.name, u"href") && isJavascript(attrValue(a.value)))
            kind = Kind::Script;
        if (kind == Kind::None || a.value.isEmpty())
            continue;
        // Worked out at the first attribute that needs it and then shared by the element's others,
        // so tags without such an attribute cost no label.
        if (!labelled) {
            text = labelOf(w.attrs());
            labelled = true;
        }
        if (const Step st = attribute(kind, a.value, text); st != Step::Go)
            return st;
    }
    // Passed on as Single, so the length limit, the URL test and the question for a stop hold here
    // too.
    if (const TagAttr* shared = sharedImageOf(w); shared && !shared->value.isEmpty())
        if (const Step st = attribute(Kind::Single, shared->value, {}); st != Step::Go)
            return st;
    // An inline script's text; one with a src is loaded from elsewhere and has none.
    if (nameIs(w.tagName(), u"script") && !w.rawText().isEmpty()) {
        // Script text goes in undecoded, unlike an attribute's value, because HTML does not undo
        // character references inside a script element.
        if (!addScript(w.rawText(), {}))
            return Step::Fail;
        return stops_() ? Step::Stop : Step::Go;
    }
    return Step::Go;
}

EmbedEnd EmbedScan::run(QStringView page)
{
    TagWalker w(page);
    for (;;) {
        Step st = Step::Go;
        switch (w.next()) {
        case TagWalker::Item::End:
            return EmbedEnd::Done;
        case TagWalker::Item::Tag:
            st = tag(w);
            break;
        case TagWalker::Item::StyleText:
            // A failure is looked at first, so stops_ is asked only after the whole style text has
            // been taken in.
            st = !addCss(w.styleText(), {}) ? Step::Fail : stops_() ? Step::Stop : Step::Go;
            break;
        }
        // Links counted before a stop or a failure stay in the table; nothing is rolled back.
        if (st == Step::Stop)
            return EmbedEnd::Stopped;
        if (st == Step::Fail)
            return EmbedEnd::Failed;
    }
}

} // namespace

EmbedEnd addEmbeddedLinks(
    ScanSink& sink, const ScannedPage& from, QStringView page, int first, const std::function<bool()>& stops)
{
    return EmbedScan(sink, from, first, stops).run(page);
}

} // namespace qb::crawler
