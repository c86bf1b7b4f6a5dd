#include "fakes.h"

#include "app/wiring.h"
#include "base/vocab.h"

namespace qb::test {

FakeStatus::FakeStatus()
{
    texts[panel::Mode] = panel::Manual;
    texts[panel::TreeChecks] = panel::TreeOff;
    texts[panel::ListChecks] = panel::ListOff;
}

QStringList FakeStatus::messages() const
{
    QStringList out;
    for (const auto& [p, t] : history)
        if (p == panel::Message)
            out << t;
    return out;
}

void FakeClock::drive(std::initializer_list<FakeTimer*> timers)
{
    for (FakeTimer* t : timers) {
        t->clock = this;
        timers_.push_back(t);
    }
}

void FakeClock::advance(qint64 ms)
{
    const qint64 end = now_ + ms;
    for (;;) {
        FakeTimer* next = nullptr;
        for (FakeTimer* t : timers_)
            if (t->armed() && t->dueMs() <= end && (!next || t->dueMs() < next->dueMs()))
                next = t;
        if (!next)
            break;
        now_ = std::max(now_, next->dueMs());
        next->tickDue();
    }
    now_ = end;
}

namespace {

template <class T, class Fake> T& either(T* real, Fake& fake)
{
    return real ? *real : fake;
}

} // namespace

World::World()
    : World(RealPorts {})
{
}

World::World(const RealPorts& r)
    : house(Ports { either<Timer>(r.urlTimer, urlTimer), either<Timer>(r.fileTimer, fileTimer),
        either<Timer>(r.watchdog, watchdog), either<Timer>(r.stallTimer, stallTimer),
        either<Clock>(r.clock, clock), either<PageFetcher>(r.fetcher, fetcher),
        either<TextFetcher>(r.robotsFetcher, robotsFetcher),
        { r.sockets[0] ? r.sockets[0] : &sockets[0], r.sockets[1] ? r.sockets[1] : &sockets[1],
            r.sockets[2] ? r.sockets[2] : &sockets[2], r.sockets[3] ? r.sockets[3] : &sockets[3] },
        store, prompt, shell, tree, either<FileList>(r.list, list), status, commands,
        either<Timer>(r.drainTimer, drainTimer) })
    , s(house.s)
    , timing(house.timing)
    , collector(house.collector)
    , crawler(house.crawler)
    , views(house.views)
    , tools(house.tools)
{
    clock.drive({ &urlTimer, &fileTimer, &watchdog, &stallTimer, &drainTimer });
    s.opt = { 1, 3, 4 };
    connectPorts(house);
}

} // namespace qb::test
