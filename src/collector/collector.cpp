/*
 * Makes and deletes State where its type is complete, which delete needs.
 */
#include "collector/collector.h"

#include "collector/collectorstate.h"

namespace qb::collector {

void StateDeleter::operator()(State* s) const
{
    delete s;
}

StateHandle makeState()
{
    return StateHandle(new State);
}

} // namespace qb::collector
