// How a text is placed relative to its rectangle or anchor point.
#pragma once
#include <cstdint>

#include "engine/core/Reflect.h"

namespace engine {

/// Which point of the text sits on the anchor (or inside the rectangle).
enum class TextAnchor : int32_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
ENGINE_ENUM_NAMES(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
                  "LowerLeft", "LowerCenter", "LowerRight")

/// Horizontal part of an anchor: 0 left, 0.5 centre, 1 right.
inline float anchorX(TextAnchor a) { return float(int(a) % 3) * 0.5f; }
/// Vertical part of an anchor measured downwards: 0 upper, 0.5 middle, 1 lower.
inline float anchorYDown(TextAnchor a) { return float(int(a) / 3) * 0.5f; }

} // namespace engine
