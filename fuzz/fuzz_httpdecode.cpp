// The HTTP date reader and the body decoder on any input. The first byte
// picks what runs; the next four seed the cuts; the rest is the input.
//
//   0  dates: a date that reads, written back in the form servers send,
//      reads as the same second; a Retry-After is never below -1
//   1-3  bodies as gzip, deflate or identity: cut anywhere they decode to
//      the same bytes with the same verdict (short of the bomb limit, which
//      counts what came so far), and never beyond that limit
//   4-6  the input coded by zlib as gzip, zlib-wrapped or raw deflate:
//      cut anywhere it decodes back to itself

#include "collector/bodydecoder.h"
#include "collector/httpdate.h"
#include "fuzzcheck.h"

#include <QDateTime>
#include <QList>

#include <zlib.h>

#include <algorithm>
#include <array>

using namespace qb;
using namespace qb::collector;

namespace {

constexpr qint64 kNow = 1780272000; // 2026-06-01
const DecodeLimits kLimits { 4096, 8 };

void checkDate(const QByteArray& text)
{
    QB_FUZZ_CHECK(retryAfterSeconds(text, text, kNow) >= -1);
    const std::optional<qint64> at = parseHttpDate(text, kNow);
    if (!at)
        return;
    const QDateTime t = QDateTime::fromSecsSinceEpoch(*at, Qt::UTC);
    if (t.date().year() < 1 || t.date().year() > 9999)
        return;
    const QByteArray back = t.toString(QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
    QB_FUZZ_CHECK(parseHttpDate(back, kNow) == at);
}

struct Outcome {
    QByteArray bytes;
    DecodeError error = DecodeError::None;
};

Outcome decode(Coding coding, const QByteArray& body, const QList<qsizetype>& cuts)
{
    BodyDecoder d(coding, kLimits);
    Outcome out;
    qsizetype at = 0;
    for (qsizetype i = 0; i <= cuts.size(); ++i) {
        const qsizetype end = i < cuts.size() ? cuts[i] : body.size();
        const Decoded step = d.feed(QByteArrayView(body).sliced(at, end - at));
        at = end;
        if (step.error != DecodeError::None) {
            QB_FUZZ_CHECK(step.bytes.isEmpty());
            out.error = step.error;
            return out;
        }
        out.bytes += step.bytes;
        QB_FUZZ_CHECK(out.bytes.size() <= std::max(kLimits.freeBytes, kLimits.maxRatio * at));
    }
    const Decoded end = d.finish();
    out.error = end.error;
    return out;
}

QList<qsizetype> cutsOf(fuzz::Rng& rng, qsizetype size)
{
    QList<qsizetype> cuts;
    const int n = size == 0 ? 0 : static_cast<int>(rng.next() % 10);
    for (int i = 0; i < n; ++i)
        cuts << static_cast<qsizetype>(rng.next() % static_cast<std::uint32_t>(size + 1));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

void checkBody(Coding coding, const QByteArray& body, std::uint32_t seed)
{
    const Outcome whole = decode(coding, body, {});
    fuzz::Rng rng(seed);
    for (int round = 0; round < 4; ++round) {
        const Outcome split = decode(coding, body, cutsOf(rng, body.size()));
        if (split.error == DecodeError::TooLarge || whole.error == DecodeError::TooLarge)
            continue;
        QB_FUZZ_CHECK(split.error == whole.error);
        if (whole.error == DecodeError::None)
            QB_FUZZ_CHECK(split.bytes == whole.bytes);
    }
}

QByteArray deflated(const QByteArray& data, int windowBits)
{
    z_stream zs {};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    QByteArray out;
    std::array<char, 16384> buf;
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf.data());
        zs.avail_out = static_cast<uInt>(buf.size());
        rc = deflate(&zs, Z_FINISH);
        out.append(buf.data(), static_cast<qsizetype>(buf.size() - zs.avail_out));
    }
    deflateEnd(&zs);
    return out;
}

void checkRoundTrip(Coding coding, int windowBits, const QByteArray& plain, std::uint32_t seed)
{
    const QByteArray coded = deflated(plain, windowBits);
    QB_FUZZ_CHECK(!coded.isEmpty());
    fuzz::Rng rng(seed);
    for (int round = 0; round < 4; ++round) {
        BodyDecoder d(coding); // the program's own limits: no honest body passes them here
        QByteArray out;
        qsizetype at = 0;
        const QList<qsizetype> cuts = cutsOf(rng, coded.size());
        for (qsizetype i = 0; i <= cuts.size(); ++i) {
            const qsizetype end = i < cuts.size() ? cuts[i] : coded.size();
            const Decoded step = d.feed(QByteArrayView(coded).sliced(at, end - at));
            QB_FUZZ_CHECK(step.error == DecodeError::None);
            out += step.bytes;
            at = end;
        }
        QB_FUZZ_CHECK(d.finish().error == DecodeError::None);
        QB_FUZZ_CHECK(out == plain);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const std::uint32_t seed = data[1] | (data[2] << 8) | (data[3] << 16) | (std::uint32_t(data[4]) << 24);
    const QByteArray input = fuzz::bytes(data + 5, size - 5);
    switch (data[0] % 7) {
    case 0:
        checkDate(input);
        break;
    case 1:
        checkBody(Coding::Gzip, input, seed);
        break;
    case 2:
        checkBody(Coding::Deflate, input, seed);
        break;
    case 3:
        checkBody(Coding::Identity, input, seed);
        break;
    case 4:
        checkRoundTrip(Coding::Gzip, 16 + MAX_WBITS, input, seed);
        break;
    case 5:
        checkRoundTrip(Coding::Deflate, MAX_WBITS, input, seed);
        break;
    default:
        checkRoundTrip(Coding::Deflate, -MAX_WBITS, input, seed);
        break;
    }
    return 0;
}
