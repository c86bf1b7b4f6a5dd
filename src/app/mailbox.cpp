/*
 * Queues messages and runs them one at a time from the front. A push outside a drain arms the
 * timer, whose tick calls drain; a push made by a running message just joins the queue, which the
 * loop already under way will reach.
 */
#include "app/mailbox.h"

#include <algorithm>
#include <utility>

namespace qb {

Mailbox::Mailbox(Timer& drain)
    : timer_(drain)
{
    timer_.onTick = [this] { this->drain(); };
}

void Mailbox::push(Message m)
{
    queue_.push_back(std::move(m));
    if (!draining_ && !timer_.isEnabled())
        timer_.armAtOnce();
}

void Mailbox::post(Kind kind, std::function<void()> message)
{
    push({ kind == Kind::News ? Message::Is::News : Message::Is::Step, std::move(message) });
}

void Mailbox::postStop(std::function<void()> stop)
{
    push({ Message::Is::Stop, std::move(stop) });
}

void Mailbox::dropSteps()
{
    std::erase_if(queue_, [](const Message& m) { return m.is == Message::Is::Step; });
}

void Mailbox::drain()
{
    if (draining_)
        return;
    draining_ = true;
    disarm(timer_);
    while (!queue_.empty()) {
        // Taken off the queue before it runs, because running it may push more.
        Message m = std::move(queue_.front());
        queue_.pop_front();
        // With Stop, Step, News queued, the Step is erased, the stop runs, then the News.
        if (m.is == Message::Is::Stop)
            dropSteps();
        if (m.run)
            m.run();
    }
    draining_ = false;
}

} // namespace qb
