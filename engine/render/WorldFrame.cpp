/*
 * Gathers a world's camera colour, scene description, GUI lists and assets into one RenderFrame.
 * build() refills the same member frame on each call and stores pointers rather than copies, so a
 * new call overwrites the frame returned before.
 */
#include "engine/render/WorldFrame.h"

#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Materials.h"

namespace engine {

const RenderFrame& WorldFrame::build(const World& world, int width, int height, const DrawList* overlay) {
    RenderFrame& f = m_frame;
    f.width = width;
    f.height = height;
    const Camera* cam = findMainCamera(world);
    f.clearColor = cam ? cam->clearColor : Camera{}.clearColor;
    int sw = width, sh = height;
    sceneSize(width, height, sw, sh);
    f.scene = &m_builder.build(world, sw, sh);
    const GuiSystem* gui = world.service<GuiSystem>();
    // Without a GUI service both list pointers are null.
    f.gui[0] = gui ? &gui->elementList() : nullptr;
    f.gui[1] = gui ? &gui->immediateList() : nullptr;
    f.overlay = overlay;
    f.assets = FrameAssets(&world.assets());
    return f;
}

} // namespace engine
