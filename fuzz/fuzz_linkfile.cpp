// The link-file decoder on arbitrary bytes: it never crashes or hangs, every
// table it accepts keeps the rules Open relies on, and what it accepts writes
// back to bytes that read back the same.

#include "fuzzcheck.h"
#include "tools/linkcodec.h"

using namespace qb;
using namespace qb::tools;

namespace {

void checkRules(const LinkFile& f)
{
    const int n = static_cast<int>(f.links.size());
    QB_FUZZ_CHECK(n >= 1 && n <= 32767);
    std::vector<char> claimed(f.links.size(), 0);
    for (int i = 0; i < n; ++i) {
        const LinkRecord& r = f.links[static_cast<std::size_t>(i)];
        if (r.firstChild == 0) {
            QB_FUZZ_CHECK(r.lastChild == 0);
            continue;
        }
        QB_FUZZ_CHECK(i < r.firstChild && r.firstChild <= r.lastChild && r.lastChild <= n - 1);
        for (int j = r.firstChild; j <= r.lastChild; ++j) {
            QB_FUZZ_CHECK(!claimed[static_cast<std::size_t>(j)]);
            claimed[static_cast<std::size_t>(j)] = 1;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const DecodedLinkFile first = decodeLinkFile(bytes);
    if (!first.ok()) {
        QB_FUZZ_CHECK(first.file.links.empty());
        return 0;
    }
    checkRules(first.file);

    // One trip through the writer settles the text (a byte that is no
    // character reads as U+FFFD, which then stays what it was written as);
    // from there on the bytes are a fixed point.
    const QByteArray written = encodeLinkFile(first.file);
    const DecodedLinkFile second = decodeLinkFile(written);
    QB_FUZZ_CHECK(second.ok());
    checkRules(second.file);
    QB_FUZZ_CHECK(encodeLinkFile(second.file) == written);

    const LinkFile& a = first.file;
    const LinkFile& b = second.file;
    QB_FUZZ_CHECK(a.curLink == b.curLink && a.nodeCount == b.nodeCount && a.crawlLevel == b.crawlLevel);
    QB_FUZZ_CHECK(a.links.size() == b.links.size());
    for (std::size_t i = 0; i < a.links.size(); ++i) {
        QB_FUZZ_CHECK(
            a.links[i].firstChild == b.links[i].firstChild && a.links[i].lastChild == b.links[i].lastChild);
        if (!a.links[i].url.contains(QChar(0xFFFD)))
            QB_FUZZ_CHECK(a.links[i].url == b.links[i].url);
        if (!a.links[i].title.contains(QChar(0xFFFD)))
            QB_FUZZ_CHECK(a.links[i].title == b.links[i].title);
    }
    return 0;
}
