/*
 * Cancels a link page's silent read and starts its retry.
 */
#pragma once

#include "crawler/crawler.h"

namespace qb::crawler {

void watchdogTick(Ctx& ctx);

} // namespace qb::crawler
