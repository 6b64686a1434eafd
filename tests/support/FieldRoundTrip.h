// Field test helpers: the reflected names of a component and of a type's statics, and a round
// trip that writes a component's fields to JSON, reads them into another component, writes again
// and expects the same JSON (every declared field survives the content and trace formats).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/JsonFields.h"
#include "engine/core/World.h"

namespace lrtest {

using Names = std::vector<std::string>;

/// The reflected field names of a component, in declaration order.
inline Names namesOf(engine::Component& c) {
    engine::FieldNameCollector names;
    c.visit(names);
    return names.names;
}

/// The reflected static names of a component type, in declaration order.
template <class T> Names staticsOf() {
    engine::FieldNameCollector names;
    T::visitStatics(names);
    return names.names;
}

/// Returns the first JSON written; resolver turns handle values back into entities.
inline nlohmann::ordered_json roundTripFields(engine::World& world, engine::Component& from, engine::Component& to,
                                              const engine::EntityResolver& resolve) {
    nlohmann::ordered_json first, second;
    engine::JsonFieldWriter w1(world, first);
    from.visit(w1);
    engine::JsonFieldReader r(first, "test", "", world, resolve);
    to.visit(r);
    r.finish();
    engine::JsonFieldWriter w2(world, second);
    to.visit(w2);
    EXPECT_EQ(first.dump(), second.dump());
    return first;
}

} // namespace lrtest
