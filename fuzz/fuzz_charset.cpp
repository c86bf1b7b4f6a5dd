// The page decoder and its converters on any bytes: each converter stays
// within its output bound, and the decoded text is the one the detected
// encoding gives.

#include "crawler/decode.h"
#include "fuzzcheck.h"
#include "platform/codepage.h"

using namespace qb;
using namespace qb::crawler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in = fuzz::bytes(data, size);
    const QByteArray iso = iso2022ToSjis(in);
    QB_FUZZ_CHECK(iso.size() <= 2 * in.size());
    const QByteArray euc = eucToSjis(in);
    QB_FUZZ_CHECK(euc.size() <= 2 * in.size() + 1);
    QB_FUZZ_CHECK(euc.endsWith('\0'));
    QB_FUZZ_CHECK(detectionText(in).size() <= in.size());

    const QString plain = cp932::decode(in);
    QB_FUZZ_CHECK(plain.size() <= in.size());
    QB_FUZZ_CHECK(cp932::encode(plain).size() <= 2 * plain.size());

    const QString text = decodePage(in);
    switch (detectEncoding(in)) {
    case PageEncoding::ShiftJis:
        QB_FUZZ_CHECK(text == plain);
        break;
    case PageEncoding::EucJp:
        QB_FUZZ_CHECK(text == cp932::decode(euc.first(euc.size() - 1)));
        break;
    case PageEncoding::Iso2022Jp:
        QB_FUZZ_CHECK(text == cp932::decode(iso));
        break;
    case PageEncoding::Utf8:
        QB_FUZZ_CHECK(text == QString::fromUtf8(in.startsWith("\xEF\xBB\xBF") ? in.sliced(3) : in));
        break;
    }
    return 0;
}
