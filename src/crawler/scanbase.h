#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace qb::crawler {

// What a page's <base> tags say: the URL its relative links resolve against
// (the first base tag's href, resolved against the page's own URL; the
// page's URL when it has none), and where each base tag stands in the text,
// [begin, end), so that its href is not taken for a link.
struct BaseHref {
    QString url;
    struct Span {
        qsizetype begin;
        qsizetype end;
    };
    std::vector<Span> tags;

    bool inTag(qsizetype i) const;
};

BaseHref baseHrefOf(QStringView text, const QString& pageUrl);

} // namespace qb::crawler
