// How long a test of the interface waits for what should come (a program's start, line or end,
// an X server's display, a frame, a polish) before it takes it as never coming. A bound, never
// a measure: what comes comes far sooner, and a test that reaches its bound has failed. It holds
// under the sanitizers beside three busy loops a core and the work of others, where what takes
// a second on a quiet machine has taken a minute.
#pragma once

#include <chrono>

namespace mirabex::ui::testing {

inline constexpr std::chrono::milliseconds kBound = std::chrono::minutes(5);
// The same, for the toolkit's waits, which count in milliseconds.
inline constexpr int kBoundMs = static_cast<int>(kBound.count());

}  // namespace mirabex::ui::testing
