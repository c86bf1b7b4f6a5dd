// The script-text reader on any input: it ends, every literal is non-empty
// and within its bound, and a shorter bound gives the same literals, less the
// longer ones. Each literal is then judged as a file of every type.
//
// The input is the script's text (UTF-8).

#include "base/urlkind.h"
#include "crawler/scripturls.h"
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
        for (const QString& type : fileTypeNames())
            if (namesFileOfType(s, type))
                QB_FUZZ_CHECK(type != kOtherType && matchesFileType(s, type));
    }
    QB_FUZZ_CHECK(scriptStrings(code, 16) == shortOnes);
    return 0;
}
