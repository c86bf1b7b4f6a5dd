// The link-file decoder on arbitrary bytes: it never crashes or hangs, every
// table it accepts keeps the rules Open relies on, and what it accepts writes
// back to bytes that read back the same.

#include "tools/linkcodec.h"

#include <cstdint>
#include <cstdlib>

using namespace qb;
using namespace qb::tools;

namespace {

void check(bool ok)
{
    if (!ok)
        abort();
}

void checkRules(const LinkFile& f)
{
    const int n = static_cast<int>(f.links.size());
    check(n >= 1 && n <= 32767);
    std::vector<char> claimed(f.links.size(), 0);
    for (int i = 0; i < n; ++i) {
        const LinkRecord& r = f.links[static_cast<std::size_t>(i)];
        if (r.firstChild == 0) {
            check(r.lastChild == 0);
            continue;
        }
        check(i < r.firstChild && r.firstChild <= r.lastChild && r.lastChild <= n - 1);
        for (int j = r.firstChild; j <= r.lastChild; ++j) {
            check(!claimed[static_cast<std::size_t>(j)]);
            claimed[static_cast<std::size_t>(j)] = 1;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const DecodedLinkFile first = decodeLinkFile(bytes);
    if (!first.ok()) {
        check(first.file.links.empty());
        return 0;
    }
    checkRules(first.file);

    // One trip through the writer settles the text (a byte that is no
    // character reads as U+FFFD, which then stays what it was written as);
    // from there on the bytes are a fixed point.
    const QByteArray written = encodeLinkFile(first.file);
    const DecodedLinkFile second = decodeLinkFile(written);
    check(second.ok());
    checkRules(second.file);
    check(encodeLinkFile(second.file) == written);

    const LinkFile& a = first.file;
    const LinkFile& b = second.file;
    check(a.curLink == b.curLink && a.nodeCount == b.nodeCount && a.crawlLevel == b.crawlLevel);
    check(a.links.size() == b.links.size());
    for (std::size_t i = 0; i < a.links.size(); ++i) {
        check(a.links[i].firstChild == b.links[i].firstChild && a.links[i].lastChild == b.links[i].lastChild);
        if (!a.links[i].url.contains(QChar(0xFFFD)))
            check(a.links[i].url == b.links[i].url);
        if (!a.links[i].title.contains(QChar(0xFFFD)))
            check(a.links[i].title == b.links[i].title);
    }
    return 0;
}
