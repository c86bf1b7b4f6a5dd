/*
 * Walks a page's text once, gathering each closed base tag's span and settling the URL for
 * relative links, which stays the page's own unless an href resolves.
 */
#include "crawler/scanbase.h"

#include "crawler/scanlinks.h"
#include "crawler/scantags.h"

#include <algorithm>

namespace qb::crawler {

bool BaseHref::inTag(qsizetype i) const
{
    return std::any_of(tags.begin(), tags.end(), [i](const Span& t) { return i >= t.begin && i < t.end; });
}

BaseHref baseHrefOf(QStringView text, const QString& pageUrl)
{
    BaseHref base { pageUrl, {} };
    bool found = false;
    for (qsizetype p = text.indexOf(u"<base", 0, Qt::CaseInsensitive); p >= 0;
         p = text.indexOf(u"<base", p + 5, Qt::CaseInsensitive)) {
        TagWalker w(text.sliced(p));
        // A tag left unclosed is no tag, and nothing after it is one.
        if (w.next() != TagWalker::Item::Tag)
            break;
        if (!nameIs(w.tagName(), u"base"))
            continue; // <basefont>
        // The walker counts from p: a tag at 100 with end 20 gives [100, 120). Tags without a
        // usable href are recorded too.
        base.tags.push_back({ p, p + w.end() });
        const auto href = std::find_if(
            w.attrs().begin(), w.attrs().end(), [](const TagAttr& a) { return nameIs(a.name, u"href"); });
        if (found || href == w.attrs().end())
            continue;
        // Set before the value is checked, so an empty, overlong or unresolvable first href still
        // keeps later ones from being used.
        found = true;
        const QString value = attrValue(href->value).trimmed();
        if (value.isEmpty() || value.size() > kMaxValueLength)
            continue;
        if (const std::optional<QString> url = resolveLinkUrl(pageUrl, value))
            base.url = *url;
    }
    return base;
}

} // namespace qb::crawler
