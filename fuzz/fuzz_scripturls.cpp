// The script-text reader on any input: it ends, every literal is non-empty
// and within its bound, and a shorter bound gives the same literals, less the
// longer ones. A literal taken for a known file is of a named type.
//
// The input is the script's text (UTF-8).

#include "base/urlkind.h"
#include "crawler/scanscript.h"
#include "fuzzcheck.h"

using namespace qb;
using namespace qb::crawler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString code = QString::fromUtf8(fuzz::bytes(data, size));
    const QList<QString> all = scriptStrings(code, code.size() + 1);
    QList<QString> shortOnes;
    for (const QString& s : all) {
        QB_FUZZ_CHECK(!s.isEmpty());
        if (s.size() <= 16)
            shortOnes << s;
        if (namesKnownFile(s))
            QB_FUZZ_CHECK(!matchesFileType(s, kOtherType));
    }
    QB_FUZZ_CHECK(scriptStrings(code, 16) == shortOnes);
    return 0;
}
