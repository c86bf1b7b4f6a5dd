// The cookies.txt reader on any bytes, and the proxy reader on any text:
// every cookie taken could go into a Cookie header as it is, what the writer
// makes of them reads back the same, and a proxy read reads back the same.

#include "base/cookiestxt.h"
#include "fuzzcheck.h"
#include "platform/proxychoice.h"

using namespace qb;

namespace {

bool headerSafe(const QByteArray& b)
{
    for (const char c : b)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ';')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const cookiestxt::Contents c = cookiestxt::read(bytes, now);
    for (const QNetworkCookie& k : c.cookies) {
        QB_FUZZ_CHECK(!k.name().isEmpty() && headerSafe(k.name()) && !k.name().contains('='));
        QB_FUZZ_CHECK(headerSafe(k.value()));
        QB_FUZZ_CHECK(!k.domain().isEmpty() && k.path().startsWith(u'/'));
    }
    for (const cookiestxt::BadLine& b : c.bad)
        QB_FUZZ_CHECK(b.line >= 1 && !b.why.isEmpty());

    const cookiestxt::Contents back = cookiestxt::read(cookiestxt::write(c.cookies, now), now);
    QB_FUZZ_CHECK(back.bad.isEmpty());
    QB_FUZZ_CHECK(back.cookies.size() <= c.cookies.size());
    QB_FUZZ_CHECK(cookiestxt::write(back.cookies, now) == cookiestxt::write(c.cookies, now));

    const QString text = QString::fromUtf8(bytes.left(512));
    if (const auto p = proxy::parse(text)) {
        const auto again = proxy::parse(proxy::textOf(*p));
        QB_FUZZ_CHECK(again && again->hostName() == p->hostName() && again->port() == p->port()
            && again->type() == p->type() && again->user() == p->user()
            && again->password() == p->password());
    }
    proxy::bypassed(QUrl(QStringLiteral("http://www.example.jp:8080/")), text);
    proxy::bypassed(QUrl(QStringLiteral("http://[fd00::1]/")), text);
    return 0;
}
