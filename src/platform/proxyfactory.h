#pragma once

#include "platform/proxychoice.h"

#include <QNetworkProxyFactory>

#include <optional>

namespace qb {

// The stack's proxies: the one chosen, else the environment's, else the
// system's as the toolkit reads it (proxy::choose).
class ProxyFactory : public QNetworkProxyFactory {
public:
    explicit ProxyFactory(proxy::Environment env = proxy::Environment::fromProcess());

    void setChosen(const std::optional<QNetworkProxy>& p) { chosen_ = p; }
    const std::optional<QNetworkProxy>& chosen() const { return chosen_; }
    void setEnvironment(const proxy::Environment& env) { env_ = env; }

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

private:
    std::optional<QNetworkProxy> chosen_;
    proxy::Environment env_;
};

} // namespace qb
