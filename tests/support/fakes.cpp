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

World::World()
    : ports { urlTimer, fileTimer, watchdog, fetcher, { &sockets[0], &sockets[1], &sockets[2], &sockets[3] },
        store, prompt, shell, tree, list, status, commands }
    , ctx { s, ports }
{
    s.opt = { 1, 3, 4 };
    connectPorts(ctx);
}

} // namespace qb::test
