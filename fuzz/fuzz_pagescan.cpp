// The page scanner on any page: it ends (never as stopped), the link table
// stays whole, and no label or URL outgrows its bound.
//
// The first byte chooses the scan's circumstances; the rest is the page, one
// character per byte.

#include "base/vocab.h"
#include "crawler/scanlinks.h"
#include "crawler/scanpage.h"
#include "fakes.h"
#include "fuzzcheck.h"

using namespace qb;
using namespace qb::crawler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int flags = size > 0 ? data[0] : 0;
    const QByteArray page = size > 0 ? fuzz::bytes(data + 1, size - 1) : QByteArray();
    const QString kPage = QStringLiteral("http://host/a/page.html");

    test::World w;
    w.s.table.links.assign(1, LinkRecord {});
    w.s.table.links[0].url = kPage;
    w.s.table.links[0].title = kPage;
    w.s.table.count = 1;
    growLinkTable(w.s.table);
    const QString text = (flags & 8) ? QString::fromUtf8(page) : QString::fromLatin1(page);
    w.s.fileType = (flags & 4) ? QStringLiteral("other") : QStringLiteral("jpg");
    if (flags & 2)
        w.s.set(flag::autoMode);

    scanPage(w.crawler, text, { kPage, 0, (flags & 1) != 0 });
    const auto& links = w.s.table.links;
    QB_FUZZ_CHECK(w.s.table.count >= 1);
    QB_FUZZ_CHECK(links.size() == static_cast<std::size_t>(w.s.table.count) + 1);
    const LinkRecord& root = links[0];
    if (root.firstChild != 0) {
        QB_FUZZ_CHECK(root.firstChild == 1);
        QB_FUZZ_CHECK(root.lastChild == w.s.table.count - 1);
    }
    for (int i = 1; i < w.s.table.count; ++i) {
        const LinkRecord& r = links[static_cast<std::size_t>(i)];
        QB_FUZZ_CHECK(r.url.size() <= kPage.size() + kMaxValueLength + 1);
        // A label is cut at its bound, or is the link's URL.
        QB_FUZZ_CHECK(r.title.size() <= kMaxLabelLength || r.title == r.url);
        QB_FUZZ_CHECK(r.firstChild == 0 && r.lastChild == 0);
    }
    return 0;
}
