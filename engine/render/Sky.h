// Optional per-scene (or per-level) sky and fog look that overrides the camera's own.
#pragma once
#include "engine/core/Component.h"

namespace engine {

/// While running, the running Sky with the highest priority (the latest created among equals)
/// replaces the main camera's sky gradient and, where fogEnd > fogStart, its fog range. The
/// scene's environment sets a default at priority 0; level scenery may override it with more.
class Sky : public Component {
public:
    Color skyTop{0.30f, 0.58f, 0.93f, 1};
    Color skyBottom{0.82f, 0.91f, 0.98f, 1};
    /// Fog range in world units; ignored unless fogEnd > fogStart.
    float fogStart = 0;
    float fogEnd = 0;
    /// Higher wins when several run.
    int32_t priority = 0;

    void visit(FieldVisitor& v) override {
        field(v, "skyTop", skyTop);
        field(v, "skyBottom", skyBottom);
        field(v, "fogStart", fogStart);
        field(v, "fogEnd", fogEnd);
        field(v, "priority", priority);
    }
};

} // namespace engine
