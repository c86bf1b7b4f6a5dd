#include "crawler/scantext.h"

#include <algorithm>

namespace qb::crawler {

namespace {

constexpr std::array<QStringView, static_cast<std::size_t>(Pat::Count)> kPatterns = {
    u"</a>",
    u"href=",
    u"src=",
    u"window.open",
    u"alt=",
    u"font",
    u"<frameset",
    u"http-equiv=\"refresh",
    u"url=",
    u"</head>",
    u"<title>",
    u"</title>",
    u">",
    u"<",
    u"\"",
    u"'",
    u" ",
    u"\t",
    u"\r",
    u"\n",
    u")",
};

QString foldAscii(const QString& s)
{
    QString out(s.size(), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const char16_t*>(s.constData());
    auto* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0, n = s.size(); i < n; ++i) {
        const char16_t c = in[i];
        o[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    return out;
}

} // namespace

ScanText::ScanText(QString text)
    : text_(std::move(text))
    , lower_(foldAscii(text_))
{
}

QStringView ScanText::view(qsizetype from, qsizetype to) const
{
    from = std::clamp<qsizetype>(from, 0, size());
    to = std::clamp<qsizetype>(to, from, size());
    return QStringView(text_).sliced(from, to - from);
}

qsizetype ScanText::length(Pat pat)
{
    return kPatterns[static_cast<std::size_t>(pat)].size();
}

const std::vector<qsizetype>& ScanText::positions(Pat pat) const
{
    const auto k = static_cast<std::size_t>(pat);
    if (!built_[k]) {
        const QStringView needle = kPatterns[k];
        const QStringView hay(lower_);
        std::vector<qsizetype>& out = index_[k];
        if (needle.size() == 1) {
            const QChar c = needle.front();
            for (qsizetype p = hay.indexOf(c); p >= 0; p = hay.indexOf(c, p + 1))
                out.push_back(p);
        } else {
            for (qsizetype p = hay.indexOf(needle); p >= 0; p = hay.indexOf(needle, p + 1))
                out.push_back(p);
        }
        built_[k] = true;
    }
    return index_[k];
}

qsizetype ScanText::find(Pat pat, qsizetype from, qsizetype limit) const
{
    if (from < 0)
        return -1;
    const std::vector<qsizetype>& pos = positions(pat);
    const auto it = std::lower_bound(pos.begin(), pos.end(), from);
    if (it == pos.end() || *it + length(pat) > std::min(limit, size()))
        return -1;
    return *it;
}

bool ScanText::startsWith(qsizetype i, QStringView lowerPat, qsizetype limit) const
{
    if (i < 0 || i + lowerPat.size() > std::min(limit, size()))
        return false;
    return QStringView(lower_).sliced(i, lowerPat.size()) == lowerPat;
}

} // namespace qb::crawler
