// The URL -> path mapper on any URL and site base: every mapped path stays
// inside the storage folder, and its names hold no control character.
//
// The input is the site base, a line break, and the URL (UTF-8).

#include "collector/localname.h"
#include "fuzzcheck.h"

#include <QDir>

using namespace qb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in = fuzz::bytes(data, size);
    const qsizetype nl = in.indexOf('\n');
    Shared s;
    s.str.siteBase = nl < 0 ? QString() : QString::fromUtf8(in.first(nl));
    const QString url = QString::fromUtf8(nl < 0 ? in : in.sliced(nl + 1));
    for (const char* folder : { "/store/files", "/store/files/" }) {
        s.str.storeFolder = QString::fromLatin1(folder);
        const QString path = collector::localPathOf(s, url);
        QB_FUZZ_CHECK(path.startsWith(QLatin1String("/store/files/")));
        const QString clean = QDir::cleanPath(path);
        QB_FUZZ_CHECK(
            clean == QLatin1String("/store/files") || clean.startsWith(QLatin1String("/store/files/")));
        // No level the file system would take as "." or "..".
        for (const QString& level : path.mid(13).split(u'/'))
            QB_FUZZ_CHECK(level != QLatin1String(".") && level != QLatin1String(".."));
        QB_FUZZ_CHECK(!path.contains(QChar(0)));
        // Decoded names hold no control character: those stay escaped.
        for (const QChar c : path)
            QB_FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7F);
    }
    return 0;
}
