// The response reader fed in random blocks: the same verdict, body and
// Location for any split, with or without a close at the end; no body from a
// response that is not a 2xx, and never more body than a Content-Length says;
// a Content-Range read from the header is in order, a validator one line.
//
// The first four bytes seed the cuts and choose the close; the rest is what
// the server sent.

#include "collector/httpresponse.h"
#include "fuzzcheck.h"

#include <QList>

#include <algorithm>

using namespace qb;
using namespace qb::collector;

namespace {

struct Outcome {
    Verdict verdict = Verdict::NeedMore;
    QByteArray body;
    QByteArray location;
    int status = 0;
    bool hasLength = false;
    qint64 length = 0;
};

// Feeds blocks until a verdict; then the close, when asked for and still undecided.
Outcome run(const QByteArray& raw, const QList<qsizetype>& cuts, bool close)
{
    ResponseReader slot;
    resetResponse(slot);
    Outcome out;
    qsizetype at = 0;
    bool decided = false;
    for (qsizetype i = 0; i <= cuts.size() && !decided; ++i) {
        const qsizetype end = i < cuts.size() ? cuts[i] : raw.size();
        const ReadStep st = feedResponse(slot, QByteArrayView(raw).sliced(at, end - at));
        at = end;
        out.body += joined(st.body);
        out.verdict = st.verdict;
        out.location = st.location;
        decided = st.verdict != Verdict::NeedMore;
    }
    if (!decided && close) {
        const ReadStep st = closeResponse(slot);
        out.body += joined(st.body);
        out.verdict = st.verdict;
    }
    out.status = slot.status;
    out.hasLength = slot.length >= 0;
    out.length = slot.length;
    // What a resumed transfer reads from the header holds together.
    if (const std::optional<ContentRange> r = parseContentRange(slot.head.contentRange)) {
        QB_FUZZ_CHECK(r->first >= 0 && r->first <= r->last);
        QB_FUZZ_CHECK(r->total < 0 || r->last < r->total);
    }
    const QByteArray validator = rangeValidator(slot.head, 0);
    QB_FUZZ_CHECK(!validator.contains('\r') && !validator.contains('\n'));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const std::uint32_t seed = data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t(data[3]) << 24);
    const QByteArray raw = fuzz::bytes(data + 4, size - 4);
    const bool close = seed & 1;

    const Outcome whole = run(raw, {}, close);
    if (whole.status < 200 || whole.status > 299)
        QB_FUZZ_CHECK(whole.body.isEmpty());
    if (whole.hasLength)
        QB_FUZZ_CHECK(whole.body.size() <= whole.length);
    if (whole.verdict == Verdict::Complete && whole.hasLength)
        QB_FUZZ_CHECK(whole.body.size() == whole.length);
    if (whole.verdict == Verdict::Redirect)
        QB_FUZZ_CHECK(!whole.location.isEmpty() && whole.body.isEmpty());
    else
        QB_FUZZ_CHECK(whole.location.isEmpty());

    fuzz::Rng rng(seed);
    for (int round = 0; round < 4; ++round) {
        QList<qsizetype> cuts;
        const int n = raw.isEmpty() ? 0 : static_cast<int>(rng.next() % 12);
        for (int i = 0; i < n; ++i)
            cuts << static_cast<qsizetype>(rng.next() % static_cast<std::uint32_t>(raw.size() + 1));
        std::sort(cuts.begin(), cuts.end());
        const Outcome split = run(raw, cuts, close);
        QB_FUZZ_CHECK(split.verdict == whole.verdict);
        QB_FUZZ_CHECK(split.body == whole.body);
        QB_FUZZ_CHECK(split.location == whole.location);
    }
    if (raw.size() <= 4096) {
        QList<qsizetype> every;
        for (qsizetype i = 1; i < raw.size(); ++i)
            every << i;
        const Outcome bytewise = run(raw, every, close);
        QB_FUZZ_CHECK(bytewise.verdict == whole.verdict);
        QB_FUZZ_CHECK(bytewise.body == whole.body);
    }
    return 0;
}
