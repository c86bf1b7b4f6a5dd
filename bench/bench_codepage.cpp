// Code page 932 throughput: a 10 MB page of mixed text, and the worst case of
// 10 MB of bytes that start nothing, and 10 MB of lead bytes followed by a bad
// trail byte (each one a converter restart).

#include "platform/codepage.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

namespace {

double mbPerSecond(qint64 bytes, qint64 ns)
{
    return ns > 0 ? static_cast<double>(bytes) / 1e6 / (static_cast<double>(ns) / 1e9) : 0;
}

double msOf(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

template <typename F> qint64 timeIt(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

} // namespace

int main()
{
    const qsizetype size = 10 * 1000 * 1000;
    const QByteArray unit
        = "<p>\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x79\x81\x5b\x83\x57 \xb1\xb2\xb3 text</p>\r\n";
    QByteArray page;
    page.reserve(size + unit.size());
    while (page.size() < size)
        page += unit;

    QByteArray junk(size, '\xff');
    QByteArray badTrails;
    while (badTrails.size() < size)
        badTrails += "\x81 ";

    QString text;
    const qint64 dec = timeIt([&] { text = qb::cp932::decode(page); });
    QByteArray back;
    const qint64 enc = timeIt([&] { back = qb::cp932::encode(text); });
    QString junkText;
    const qint64 bad = timeIt([&] { junkText = qb::cp932::decode(junk); });
    QString trailText;
    const qint64 trails = timeIt([&] { trailText = qb::cp932::decode(badTrails); });

    std::printf("decode %lld bytes: %.1f ms (%.0f MB/s)\n", static_cast<long long>(page.size()), msOf(dec),
        mbPerSecond(page.size(), dec));
    std::printf("encode %lld chars: %.1f ms (%.0f MB/s)\n", static_cast<long long>(text.size()), msOf(enc),
        mbPerSecond(back.size(), enc));
    std::printf("decode %lld invalid bytes: %.1f ms\n", static_cast<long long>(junk.size()), msOf(bad));
    std::printf("decode %lld bytes of lead + bad trail: %.1f ms\n", static_cast<long long>(badTrails.size()),
        msOf(trails));
    return back == page && junkText.size() == junk.size() ? 0 : 1;
}
