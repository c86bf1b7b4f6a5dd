#include "crawler/scantext.h"

#include <algorithm>
#include <string_view>

namespace qb::crawler {

namespace {

// The entries stand in the order of Pat, which indexes them, and are lower case because matchAt
// folds only the text. A new pattern also needs its first character in kNotable and a case in
// buildIndex.
constexpr std::array<QStringView, static_cast<std::size_t>(Pat::Count)> kPatterns = {
    u"</a>", u"href=", u"src=", u"window.open", u"alt=", u"font", u"<frameset", u"http-equiv=\"refresh",
    u"url=", u"</head>", u"<title>", u"</title>", u">", u"<", u"\"", u"'", u")",
    u" ", // Delim: one character of several kinds, listed by hand
};

bool isDelim(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'>';
}

constexpr char16_t fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Whether the lower-case pattern starts at t, with ASCII letters of t folded.
bool matchAt(const char16_t* t, QStringView lowerPat)
{
    for (qsizetype j = 0; j < lowerPat.size(); ++j)
        if (fold(t[j]) != lowerPat[j].unicode())
            return false;
    return true;
}

} // namespace

ScanText::ScanText(QString text)
    : text_(std::move(text))
    , labelRoom_(text_.size())
{
}

QStringView ScanText::view(qsizetype from, qsizetype to) const
{
    // from is clamped first and then serves as the lower bound for to, so a reversed range gives
    // an empty view: with 10 characters, view(8, 3) becomes [8, 8).
    from = std::clamp<qsizetype>(from, 0, size());
    to = std::clamp<qsizetype>(to, from, size());
    return QStringView(text_).sliced(from, to - from);
}

qsizetype ScanText::length(Pat pat)
{
    return kPatterns[static_cast<std::size_t>(pat)].size();
}

qsizetype ScanText::find(Pat pat, qsizetype from, qsizetype limit) const
{
    if (from < 0)
        return -1;
    if (!built_)
        buildIndex();
    if (pat == Pat::Delim) {
        // Prose has a delimiter every few characters: a list of them would
        // outgrow the text. A look ahead finds the next one; only a text whose
        // delimiters lie far apart (a hostile page) has them listed.
        const qsizetype end = std::min(limit, size());
        if (!delimsBuilt_) {
            const qsizetype probeEnd = std::min(end, from + kDelimProbe);
            for (qsizetype i = from; i < probeEnd; ++i)
                if (isDelim(text_.at(i).unicode()))
                    return i;
            if (probeEnd >= end)
                return -1;
            buildDelimIndex();
        }
        // Only the first of a run of delimiters is listed (indentation would
        // fill the list otherwise): one inside a run is its own answer.
        if (from < end && isDelim(text_.at(from).unicode()))
            return from;
    }
    const auto k = static_cast<std::size_t>(pat);
    const std::vector<quint32>& pos = index_[k];
    // The first position >= from, galloping from where the last search of
    // the pattern ended: searches mostly move a little way forward.
    const std::size_t n = pos.size();
    std::size_t h = std::min(hint_[k], n);
    std::size_t lo = 0;
    std::size_t hi = 0;
    std::size_t bound = 1;
    if (h > 0 && pos[h - 1] >= from) {
        while (bound <= h && pos[h - bound] >= from)
            bound *= 2;
        lo = bound > h ? 0 : h - bound;
        hi = h - bound / 2 + 1;
    } else {
        while (h + bound - 1 < n && pos[h + bound - 1] < from)
            bound *= 2;
        lo = bound > 1 ? h + bound / 2 : h;
        hi = std::min(n, h + bound);
    }
    const auto first = pos.begin();
    h = static_cast<std::size_t>(std::lower_bound(first + static_cast<std::ptrdiff_t>(lo),
                                     first + static_cast<std::ptrdiff_t>(hi), from)
        - first);
    hint_[k] = h;
    if (h == pos.size() || pos[h] + length(pat) > std::min(limit, size()))
        return -1;
    return pos[h];
}

void ScanText::buildIndex() const
{
    const auto* t = reinterpret_cast<const char16_t*>(text_.constData());
    const qsizetype n = std::min(text_.size(), kMaxSize);
    auto mark
        = [&](qsizetype i, Pat p) { index_[static_cast<std::size_t>(p)].push_back(static_cast<quint32>(i)); };
    auto at = [&](qsizetype i, Pat p) {
        const QStringView pat = kPatterns[static_cast<std::size_t>(p)];
        if (i + pat.size() <= n && matchAt(t + i, pat))
            mark(i, p);
    };
    // Most characters start no pattern: one table look-up passes them by.
    static constexpr std::array<bool, 128> kNotable = [] {
        std::array<bool, 128> a {};
        for (const char16_t c : std::u16string_view(u" \t\r\n<>\"')hHsSwWaAfFuU"))
            a[c] = true;
        return a;
    }();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i];
        if (c >= kNotable.size() || !kNotable[c])
            continue;
        switch (fold(c)) {
        case u'<':
            mark(i, Pat::Lt);
            at(i, Pat::CloseA);
            at(i, Pat::Frameset);
            at(i, Pat::HeadClose);
            at(i, Pat::TitleOpen);
            at(i, Pat::TitleClose);
            break;
        case u'>':
            mark(i, Pat::Gt);
            break;
        case u'"':
            mark(i, Pat::DQuote);
            break;
        case u'\'':
            mark(i, Pat::SQuote);
            break;
        case u')':
            mark(i, Pat::RParen);
            break;
        case u'h':
            at(i, Pat::Href);
            at(i, Pat::Refresh);
            break;
        case u's':
            at(i, Pat::Src);
            break;
        case u'w':
            at(i, Pat::WindowOpen);
            break;
        case u'a':
            at(i, Pat::Alt);
            break;
        case u'f':
            at(i, Pat::Font);
            break;
        case u'u':
            at(i, Pat::UrlKey);
            break;
        default:
            break;
        }
    }
    built_ = true;
}

void ScanText::buildDelimIndex() const
{
    const auto* t = reinterpret_cast<const char16_t*>(text_.constData());
    const qsizetype n = std::min(text_.size(), kMaxSize);
    std::vector<quint32>& pos = index_[static_cast<std::size_t>(Pat::Delim)];
    bool afterDelim = false;
    for (qsizetype i = 0; i < n; ++i) {
        const bool delim = isDelim(t[i]);
        if (delim && !afterDelim)
            pos.push_back(static_cast<quint32>(i));
        afterDelim = delim;
    }
    delimsBuilt_ = true;
}

bool ScanText::startsWith(qsizetype i, QStringView lowerPat, qsizetype limit) const
{
    // A pattern that would cross limit does not match, even where the text goes on with the right
    // characters.
    if (i < 0 || i + lowerPat.size() > std::min(limit, size()))
        return false;
    return matchAt(reinterpret_cast<const char16_t*>(text_.constData()) + i, lowerPat);
}

} // namespace qb::crawler
