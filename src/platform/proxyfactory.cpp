/*
 * Answers the network stack's proxy queries by running proxy::choose on each one, so a changed
 * choice or environment counts from the next query.
 */
#include "platform/proxyfactory.h"

namespace qb {

ProxyFactory::ProxyFactory(proxy::Environment env)
    : env_(std::move(env))
{
}

QList<QNetworkProxy> ProxyFactory::queryProxy(const QNetworkProxyQuery& query)
{
    QUrl url = query.url();
    // A query may carry only host, port and protocol; choose needs a URL.
    if (url.isEmpty()) {
        url.setScheme(query.protocolTag());
        url.setHost(query.peerHostName());
        url.setPort(query.peerPort());
    }
    const proxy::Choice c = proxy::choose(url, chosen_, env_);
    switch (c.route) {
    case proxy::Route::Through:
        return { c.proxy };
    case proxy::Route::System:
        return systemProxyForQuery(query);
    case proxy::Route::Direct:
        break;
    }
    return { QNetworkProxy(QNetworkProxy::NoProxy) };
}

} // namespace qb
