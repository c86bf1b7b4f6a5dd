#pragma once

#include "collector/collector.h"

// How a transfer goes on from a part kept by an earlier attempt, and what the
// response's header means for it and for the body's coding.
namespace qb::collector {

// Before slot k's request: clears the target's folder of part files that
// cannot be resumed (once a run), and asks for the rest of a kept part of the
// file when there is one.
void prepareResume(Ctx& ctx, int k);

enum class HeadCall {
    ReadOn, // take the body as it comes
    StartOver, // the answer does not fit the kept part: drop it, ask for the whole file
    Fail, // a failed attempt
};
// The response's header is whole: appending to the kept part, starting over
// from byte 0, or decoding the body.
HeadCall judgeHead(Ctx& ctx, int k);

} // namespace qb::collector
