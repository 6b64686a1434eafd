// Retained text helpers.
#include "engine/gui/UIText.h"

#include <cstdio>

namespace engine {

// Formats integers into the text.
ENGINE_REGISTER_COMPONENT(UIText);

void UIText::setInt(int64_t value) {
    // Fits the longest int64_t: 20 characters with its sign, plus the terminator.
    char buf[24];
    int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    text.assign(buf, size_t(n));
}

} // namespace engine
