// The high-contrast obstacle palette, applied to one renderer.
#include "game/settings/HighContrastMesh.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/settings/PlayerSettings.h"

namespace game {

// Replaces the mesh of the entity's own renderer once at start, if the stored highContrast setting
// is on.
ENGINE_REGISTER_COMPONENT(HighContrastMesh);

void HighContrastMesh::visit(engine::FieldVisitor& v) { engine::field(v, "mesh", mesh); }

void HighContrastMesh::start() {
    if (!PlayerSettings::read(world()).highContrast) return;
    // Without a renderer nothing changes; an empty mesh is assigned like any other.
    if (auto* r = entity().getComponent<engine::MeshRenderer>()) r->mesh = mesh;
}

} // namespace game
