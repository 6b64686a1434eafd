// First-time hints, once per install: the first time a low barrier, a tall block and a roll bar
// come into view ahead of the runner, a short line says what to do about it. The run does not
// pause; each hint is recorded in the settings store the moment it is shown.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class UIText;
}

namespace game {

class Item;

class FirstHints : public engine::Component {
public:
    /// The line the hint is written to; shown while a hint is up, hidden otherwise.
    engine::Ref<engine::UIText> text;
    /// How far ahead of the runner an obstacle is in view, world units.
    float viewDistance = 32;
    /// Seconds of scaled time a hint stays up.
    float showFor = 3;

    enum Kind : int32_t { Barrier = 0, Block = 1, RollBar = 2, kKinds = 3 };
    /// Settings key recording that a hint has been shown.
    static std::string_view key(Kind k);
    /// What the line says.
    static std::string_view line(Kind k);
    /// The same words broken onto two lines, for an upright screen: there the line keeps the size
    /// it has in landscape and would not fit across the width on one line.
    static std::string_view uprightLine(Kind k);
    /// The hint an obstacle template of that name calls for, or kKinds for none.
    static Kind kindOf(std::string_view entityName);
    /// The hint an item on the street calls for: the street's pooled copies are named after their
    /// pool (`Item[t][j]`), so the kind comes from the pool's template (`itemID`), or from the
    /// item's own name when it belongs to no pool.
    static Kind kindOf(const Item& item);

    void start() override;
    void update() override;
    void visit(engine::FieldVisitor& v) override;

private:
    void show(Kind k);
    /// Writes the shown hint's words, broken for an upright screen when the UI area is upright.
    void writeLine();

    std::array<bool, kKinds> m_done{};
    float m_left = 0;
    Kind m_shown = kKinds;
    bool m_uprightText = false;
    float m_sinceScan = 0;
};

} // namespace game
