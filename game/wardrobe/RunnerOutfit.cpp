// Dressing the runner in the worn outfit when it is cloned.
#include "game/wardrobe/RunnerOutfit.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/storage/SettingsStore.h"
#include "game/wardrobe/Outfits.h"

namespace game {

ENGINE_REGISTER_COMPONENT(RunnerOutfit);

void RunnerOutfit::visit(engine::FieldVisitor& v) { engine::field(v, "wardrobe", wardrobe); }

void RunnerOutfit::onCreate() {
    const engine::Entity* w = wardrobe.get();
    const OutfitTable* table = w ? w->getComponent<OutfitTable>() : nullptr;
    if (!table || table->outfits.empty()) return;
    const int32_t worn = table->worn(world().service<engine::SettingsStore>());
    // The first outfit is the template as authored: the run stays exactly as it always was.
    if (worn > 0) dressRunner(entity(), table->outfits[size_t(worn)]);
}

} // namespace game
