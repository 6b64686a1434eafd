// How the renderers draw GUI text: light text gets a dark ring around every glyph (a drop
// shadow with the fallback font) so it reads over any background; dark text is drawn plain and
// needs a light panel behind it. The layout checks reason about text contrast with these.
#pragma once
#include "engine/core/Reflect.h"

namespace engine {

/// Colour of the ring around light text; its alpha is multiplied by the text's.
inline constexpr Color kTextOutline{0.02f, 0.03f, 0.08f, 0.75f};

/// True for text drawn with the ring.
inline bool hasTextOutline(const Color& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b > 0.6f; }

} // namespace engine
