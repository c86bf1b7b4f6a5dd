// The two URL resolvers on any value: the link resolver for attribute values
// on a page, and the Location resolver for a redirect. A relative value never
// leaves the host it was found on, and no dot segment survives in a Location.
//
// The first byte picks the base URL; the rest is the value. The key a walk
// compares a link by is stable, keeps its host and holds no fragment.

#include "base/linkkind.h"
#include "collector/httprequest.h"
#include "crawler/scanlinks.h"
#include "fuzzcheck.h"

#include <array>

using namespace qb;

namespace {

struct Base {
    const char* url;
    const char* root; // what every relative result begins with
};

constexpr std::array<Base, 5> kBases { {
    { "http://host/a/b/page.html", "http://host/" },
    { "https://h.example/", "https://h.example/" },
    { "http://h", "http://h/" },
    { "HTTP://H:8080/x/y/?q=1/2#f", "HTTP://H:8080/" },
    { "http://host/a/b/c", "http://host/" },
} };

bool startsWithScheme(QStringView v)
{
    if (v.isEmpty() || !v.front().isLetter() || v.front().unicode() > 0x7F)
        return false;
    for (qsizetype i = 1; i < v.size(); ++i) {
        const char16_t c = v[i].unicode();
        if (c == u':')
            return true;
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'+' || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Base& base = kBases[data[0] % kBases.size()];
    const QString page = QString::fromLatin1(base.url);
    const QString root = QString::fromLatin1(base.root);
    const QByteArray raw = fuzz::bytes(data + 1, size - 1);
    const QString value = QString::fromUtf8(raw);

    // Link values.
    const std::optional<QString> link = crawler::resolveLinkUrl(page, value);
    if (link) {
        QB_FUZZ_CHECK(link->size() <= page.size() + value.size() + 5);
        const bool relative = !value.startsWith(u'/') && !startsWithScheme(value);
        if (relative)
            QB_FUZZ_CHECK(link->startsWith(root));
        const QString key = visitKey(*link);
        QB_FUZZ_CHECK(visitKey(key) == key && !key.contains(u'#') && key.size() <= link->size());
        if (relative)
            QB_FUZZ_CHECK(key.startsWith(root) || key == root.chopped(1));
        (void)isCandidateUrl(*link);
    } else {
        QB_FUZZ_CHECK(startsWithScheme(value));
    }

    // Location values: a relative one keeps the requested URL's origin, with
    // its dot segments resolved.
    const QString loc = collector::resolveLocation(page, raw);
    QString text = QString::fromUtf8(raw);
    if (text.contains(QChar(QChar::ReplacementCharacter)))
        text = QString::fromLatin1(raw);
    text.remove(u'\r');
    text.remove(u'\n');
    while (!text.isEmpty() && text.front().unicode() <= 0x20)
        text.remove(0, 1);
    while (!text.isEmpty() && text.back().unicode() <= 0x20)
        text.chop(1);
    QB_FUZZ_CHECK(loc.isEmpty() == text.isEmpty());
    if (!text.isEmpty() && !startsWithScheme(text) && !text.startsWith(u"//")) {
        const QString origin = root.chopped(1);
        QB_FUZZ_CHECK(loc.startsWith(origin));
        QStringView path = QStringView(loc).sliced(origin.size());
        qsizetype tail = 0;
        while (tail < path.size() && path[tail] != u'?' && path[tail] != u'#')
            ++tail;
        path = path.first(tail);
        QB_FUZZ_CHECK(path.isEmpty() || path.startsWith(u'/')); // "#x" on "http://h" stays "http://h"
        QB_FUZZ_CHECK(!path.contains(u"/../") && !path.endsWith(u"/..") && !path.contains(u"/./")
            && !path.endsWith(u"/."));
    }
    return 0;
}
