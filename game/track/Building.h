// A building clone of the street: whether it stands on a floor and which template it came from.
#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

class Building : public engine::Component {
public:
    /// True while the building stands on a floor.
    bool buildingActive = false;
    /// Index of its template in PatternSystem::building_Pref, set when the clone is made.
    int32_t buildIndex = 0;

    /// The building whose first frame ran last.
    static inline engine::Ref<Building> instance;

    void start() override;
    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);

    /// Frees the building and detaches it where it stands; its floor's list is left alone.
    void Reset();
};

} // namespace game
