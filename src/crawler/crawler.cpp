/*
 * Creates and deletes State where its full definition is visible.
 */
#include "crawler/crawler.h"

#include "crawler/crawlstate.h"

namespace qb::crawler {

void StateDeleter::operator()(State* s) const
{
    delete s;
}

StateHandle makeState()
{
    return StateHandle(new State);
}

} // namespace qb::crawler
