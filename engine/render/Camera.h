// Perspective camera; the renderer draws from the running one on the entity tagged "MainCamera".
#pragma once
#include "engine/core/Component.h"

namespace engine {

/// A perspective view along the entity's forward axis, with distance fog into a sky gradient.
class Camera : public Component {
public:
    /// Vertical field of view, degrees.
    float fieldOfView = 60;
    /// Near and far clip distances, world units.
    float nearClip = 0.3f;
    float farClip = 140;
    /// Fog starts at fogStart and is full (the sky's colour) at fogEnd, world units from the eye.
    float fogStart = 50;
    float fogEnd = 110;
    /// Sky gradient: skyTop at the top of the screen, skyBottom at the horizon and below.
    Color skyTop{0.30f, 0.58f, 0.93f, 1};
    Color skyBottom{0.82f, 0.91f, 0.98f, 1};
    /// Colour the frame is cleared to before the sky (seen only where no sky is drawn).
    Color clearColor{0.55f, 0.75f, 0.95f, 1};

    void visit(FieldVisitor& v) override {
        field(v, "fieldOfView", fieldOfView);
        field(v, "nearClip", nearClip);
        field(v, "farClip", farClip);
        field(v, "fogStart", fogStart);
        field(v, "fogEnd", fogEnd);
        field(v, "skyTop", skyTop);
        field(v, "skyBottom", skyBottom);
        field(v, "clearColor", clearColor);
    }
};

} // namespace engine
