// The box the curves' path texts are written in: x from 0 to kCurveBoxWidth, y from 0 at the top
// to kCurveBoxHeight at the base line. The core writes its texts in it and the window stretches it
// over each curve's item.
#pragma once

namespace mirabex::ui {

inline constexpr double kCurveBoxWidth = 1000;
inline constexpr double kCurveBoxHeight = 100;

}  // namespace mirabex::ui
