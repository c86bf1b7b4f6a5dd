#include "crawler/scansizes.h"

#include "base/urlkind.h"
#include "crawler/scanlinks.h"
#include "crawler/scansrcset.h"
#include "crawler/scantags.h"
#include "crawler/scanurllike.h"

#include <QHash>

#include <array>
#include <utility>

namespace qb::crawler {

namespace {

// How large a size is: the tier first, then the number within it.
enum class Tier { Density, Width, Large, Original };
using Score = std::pair<Tier, double>;

struct SingleAttr {
    QStringView name;
    Tier tier;
    bool anyValue; // src holds nothing but a URL; the data- ones may hold anything
};

constexpr std::array<SingleAttr, 9> kSingles = { {
    { u"src", Tier::Density, true },
    { u"data-src", Tier::Density, false },
    { u"data-lazy-src", Tier::Density, false },
    { u"data-original", Tier::Density, false },
    { u"data-large-file", Tier::Large, false },
    { u"data-large", Tier::Large, false },
    { u"data-orig-file", Tier::Original, false },
    { u"data-full", Tier::Original, false },
} };

constexpr std::array<QStringView, 3> kSrcsets = { u"srcset", u"data-srcset", u"data-lazy-srcset" };

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The descriptor after a srcset candidate's URL: "480w" is a width, "2x" a
// density; none is 1x. at is where the URL ends in value.
Score descriptorAt(QStringView value, qsizetype at)
{
    while (at < value.size() && isSpace(value[at]))
        ++at;
    const qsizetype from = at;
    while (at < value.size() && !isSpace(value[at]) && value[at] != u',')
        ++at;
    const QStringView d = value.sliced(from, at - from);
    bool ok = false;
    if (d.size() > 1 && d.back() == u'w') {
        const double w = d.chopped(1).toDouble(&ok);
        if (ok)
            return { Tier::Width, w };
    }
    if (d.size() > 1 && d.back() == u'x') {
        const double x = d.chopped(1).toDouble(&ok);
        if (ok)
            return { Tier::Density, x };
    }
    return { Tier::Density, 1.0 };
}

class Sizes {
public:
    explicit Sizes(QStringView pageUrl)
        : pageUrl_(pageUrl)
    {
    }

    void tag(const TagWalker& w);
    QSet<QString> result()
    {
        flush();
        return smaller_.subtract(largest_);
    }

private:
    void add(QStringView value, Score score);
    void read(const TagWalker& w, bool srcsets);
    void flush();

    QStringView pageUrl_;
    bool inPicture_ = false;
    QHash<QString, Score> image_; // the image read so far: each URL at its largest
    QSet<QString> smaller_;
    QSet<QString> largest_;
};

void Sizes::add(QStringView value, Score score)
{
    value = value.trimmed();
    if (value.isEmpty() || value.size() > kMaxValueLength)
        return;
    const std::optional<QString> url = resolveLinkUrl(pageUrl_, value);
    if (!url || isPageUrl(*url))
        return;
    auto it = image_.find(*url);
    if (it == image_.end())
        image_.insert(*url, score);
    else if (score > *it)
        *it = score;
}

void Sizes::read(const TagWalker& w, bool srcsets)
{
    for (const TagAttr& a : w.attrs()) {
        if (a.value.isEmpty() || a.value.size() > kMaxValueLength * 8)
            continue;
        for (const SingleAttr& s : kSingles)
            if (nameIs(a.name, s.name)) {
                const QString v = attrValue(a.value);
                if (s.anyValue || looksLikeUrl(v))
                    add(v, { s.tier, 1.0 });
            }
        for (const QStringView n : kSrcsets)
            if (nameIs(a.name, n) && (srcsets || n != kSrcsets[0])) {
                const QString v = attrValue(a.value);
                for (const QStringView url : srcsetUrls(v))
                    add(url, descriptorAt(v, url.data() - v.data() + url.size()));
            }
    }
}

// One image is read whole: all but its largest sizes of each type are smaller ones.
void Sizes::flush()
{
    QHash<QStringView, Score> best; // by named type; empty for every other
    for (auto it = image_.cbegin(); it != image_.cend(); ++it) {
        Score& b = best[namedTypeOf(it.key())];
        b = std::max(b, *it);
    }
    for (auto it = image_.cbegin(); it != image_.cend(); ++it)
        (*it < best.value(namedTypeOf(it.key())) ? smaller_ : largest_).insert(it.key());
    image_.clear();
}

void Sizes::tag(const TagWalker& w)
{
    const QStringView name = w.tagName();
    if (nameIs(name, u"picture")) {
        flush();
        inPicture_ = true;
        return;
    }
    // srcset counts on img and source only, as in a browser; data-srcset anywhere.
    const bool img = nameIs(name, u"img");
    const bool source = nameIs(name, u"source");
    if (inPicture_ && !img && !source)
        return;
    if (!inPicture_)
        flush();
    read(w, img || source);
    if (img || !inPicture_) {
        flush();
        inPicture_ = false;
    }
}

} // namespace

QSet<QString> smallerSizes(QStringView html, QStringView pageUrl)
{
    Sizes sizes(pageUrl);
    TagWalker w(html);
    for (TagWalker::Item item = w.next(); item != TagWalker::Item::End; item = w.next())
        if (item == TagWalker::Item::Tag)
            sizes.tag(w);
    return sizes.result();
}

} // namespace qb::crawler
