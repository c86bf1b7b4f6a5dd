#include "platform/netstack.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace qb {

NetStack::NetStack(QObject* parent)
    : QObject(parent)
    , nam_(new QNetworkAccessManager(this))
{
    nam_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

NetStack::~NetStack() = default;

NetStack& NetStack::shared()
{
    // Parented to the application, so it goes before the event loop's end
    // and a new application (a test's) gets a new one.
    static QPointer<NetStack> one;
    if (!one)
        one = new NetStack(QCoreApplication::instance());
    return *one;
}

} // namespace qb
