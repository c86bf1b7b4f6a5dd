#pragma once

#include "crawler/scanlinks.h"

#include <QStringView>

#include <functional>

namespace qb::crawler {

// A srcset or style value longer than this is not read: it would hold more
// URLs than a page has any use for, each at most kMaxValueLength long.
constexpr qsizetype kMaxAttrLength = 64 * 1024;

enum class EmbedEnd { Done, Stopped, Failed };

// Adds the links a page names besides "href=" and "src=", candidates of the
// same kind as "src=" links: every URL of a srcset (on img and source), the
// lazy loaders' data-srcset, data-src, data-lazy-src, data-original, and
// data-full and data-large when they look like a URL, and CSS url() in style
// attributes and <style> elements, resolved against the page `from` and
// taking its tick. Each takes its element's alt, or else its
// title, as its label. A URL that the page's links from first on already hold
// is not added again; it takes the label when it has none. A value that does
// not parse, or that starts with "#" (a part of the page itself), is passed
// over. stops runs once per attribute read and says whether the scan is to
// end early.
EmbedEnd addEmbeddedLinks(
    ScanSink& sink, const ScannedPage& from, QStringView page, int first, const std::function<bool()>& stops);

} // namespace qb::crawler
