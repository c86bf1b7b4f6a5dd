// An answer's head as the network stack hands it (a status and its fields),
// judged: whatever the fields say, the verdict holds together. A redirect
// names where to; a body to read has no size below -1, a part's size is its
// range; a validator is one line; a Retry-After is a wait, never below -1.
//
// The input: the status in its first two bytes, then "name: value" lines.

#include "collector/answer.h"
#include "fuzzcheck.h"

using namespace qb;
using namespace qb::collector;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int status = (data[0] << 8 | data[1]) % 1000;
    const QByteArray rest = fuzz::bytes(data + 2, size - 2);
    QList<std::pair<QByteArray, QByteArray>> fields;
    for (const QByteArray& line : rest.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            fields.push_back({ line.left(colon), line.mid(colon + 1) });
    }
    const HeadInfo h = headInfoOf(status, fields);
    Answer a;
    const Verdict v = takeHead(a, status, "R", h, 1797789570);
    QB_FUZZ_CHECK(a.headCame && a.status == status);
    if (v == Verdict::Redirect)
        QB_FUZZ_CHECK(!a.head.location.isEmpty() && status >= 300 && status < 400);
    if (v == Verdict::ReadOn) {
        QB_FUZZ_CHECK(status >= 200 && status < 300);
        QB_FUZZ_CHECK(a.length >= -1);
        if (status == 206) {
            const std::optional<ContentRange> r = parseContentRange(a.head.contentRange);
            QB_FUZZ_CHECK(r && a.length == r->last - r->first + 1);
        }
    }
    QB_FUZZ_CHECK(a.retryAfterSec >= -1);
    const QByteArray validator = rangeValidator(a.head, 1797789570);
    QB_FUZZ_CHECK(!validator.contains('\n') && !validator.contains('\r'));
    a.received = a.length < 0 ? 0 : a.length;
    QB_FUZZ_CHECK(checkBody(a) == BodyCheck::Whole);
    return 0;
}
