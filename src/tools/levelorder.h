#pragma once

#include "base/state.h"

#include <vector>

namespace qb::tools {

// The live table in breadth-first level order, as a link file stores it: entry
// 0 first, then level by level every page's children, contiguous and in the
// order they were found, with the child ranges renumbered to the new
// positions. Entries that no child range reaches are left out, and each entry
// is copied once, whatever the ranges hold. The live table is not changed.
// When positions is given it receives, per live index 0..count-1, the written
// position or -1.
std::vector<LinkRecord> levelOrderCopy(const LinkTable& t, std::vector<int>* positions = nullptr);

} // namespace qb::tools
