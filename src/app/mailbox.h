#pragma once

#include "platform/timer.h"

#include <deque>
#include <functional>

namespace qb {

// Where one subsystem's news for another waits: the roof posts each hand-over
// here instead of calling the other side, and drains the queue in order
// before the window loop runs again. A message runs to its end before the
// next begins; what it posts joins the back of the queue.
class Mailbox {
public:
    // What a message does for its run.
    enum class Kind {
        News, // tells a view or a report what happened: always delivered
        Step, // moves a run on: a Stop drops the ones queued behind it
    };

    // drain ticks once, at once, after a post made outside a drain, so that
    // news posted by a command of the window is delivered too.
    explicit Mailbox(Timer& drain);
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    void post(Kind kind, std::function<void()> message);
    void news(std::function<void()> message) { post(Kind::News, std::move(message)); }
    void step(std::function<void()> message) { post(Kind::Step, std::move(message)); }
    // Ends the run: when its turn comes, the steps still queued are dropped
    // (news stays), then stop runs; what it posts is delivered as usual.
    void postStop(std::function<void()> stop);

    // Runs every message, in order, until none is left. Called from inside a
    // message it returns at once: the drain that runs goes on with the queue.
    void drain();
    bool empty() const { return queue_.empty(); }

private:
    struct Message {
        enum class Is { News, Step, Stop } is;
        std::function<void()> run;
    };
    void push(Message m);
    void dropSteps();

    Timer& timer_;
    std::deque<Message> queue_;
    bool draining_ = false;
};

} // namespace qb
