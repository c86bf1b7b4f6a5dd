#pragma once

// The button codes the view ports report with a mouse press.
namespace qb::mouse {
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Middle = 4;
} // namespace qb::mouse
