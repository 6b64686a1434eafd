// The start phase queues only what became runnable: order and timing must read as if every waiting
// component were scanned in creation order, repeated until none is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

// Records the order in which start() runs by having each Starter append its entity's name to one
// shared log. A start may wake or create another component, and LateActivator wakes one from
// update, when the frame's start phase is over. This separates joining the current pass from
// waiting a frame.
std::vector<std::string>& starts() {
    static std::vector<std::string> log;
    return log;
}

// Logs its start; on start it may activate an entity, create one, or toggle a component.
struct Starter : Component {
    Entity* activate = nullptr;
    bool createOne = false;
    void start() override {
        starts().push_back(entity().name());
        if (activate) activate->setActive(true);
        if (createOne) world().createEntity("Created")->addComponent<Starter>();
    }
};

// Activates an entity from its update.
struct LateActivator : Component {
    Entity* target = nullptr;
    void update() override {
        if (target && !target->activeSelf()) target->setActive(true);
    }
};

class StartQueue : public lrtest::WorldFixture {
protected:
    StartQueue() { starts().clear(); }
    Starter* starter(const std::string& name, bool active = true) {
        Entity* e = world.createEntity(name);
        // Set before the component is added, so a dormant starter is not runnable when it is
        // created.
        e->setActive(active);
        return e->addComponent<Starter>();
    }
};

} // namespace

TEST_F(StartQueue, ActivatedByAStartJoinsThePassInCreationOrder) {
    struct Case {
        const char* name;
        bool dormantFirst; // the dormant entity was created before the starter that wakes it
        std::vector<std::string> expected;
    };
    // In "later" B lies between A and C, so it is still ahead when A wakes it. In "earlier" the
    // order is B, A, C: the pass is already beyond B, goes on to C and takes B in the next round
    // of the same frame.
    for (const Case& k : {Case{"later", false, {"A", "B", "C"}}, Case{"earlier", true, {"A", "C", "B"}}}) {
        SCOPED_TRACE(k.name);
        starts().clear();
        World w;
        auto make = [&](const char* n, bool active) {
            Entity* e = w.createEntity(n);
            e->setActive(active);
            return e->addComponent<Starter>();
        };
        Starter* b = nullptr;
        Starter* a = nullptr;
        if (k.dormantFirst) {
            b = make("B", false);
            a = make("A", true);
        } else {
            a = make("A", true);
            b = make("B", false);
        }
        make("C", true);
        a->activate = &b->entity();
        w.step(1.0 / 60);
        EXPECT_EQ(starts(), k.expected);
    }
}

TEST_F(StartQueue, CreatedByAStartStartsAfterTheOthersInTheSameFrame) {
    starter("A")->createOne = true;
    starter("B");
    step();
    // The new component comes last in creation order, so B goes first.
    EXPECT_EQ(starts(), (std::vector<std::string>{"A", "B", "Created"}));
}

TEST_F(StartQueue, DormantForFramesStartsTheFrameAfterItIsActivated) {
    Starter* hidden = starter("Hidden", false);
    auto* act = world.createEntity("Activator")->addComponent<LateActivator>();
    step(5);
    EXPECT_TRUE(starts().empty());
    act->target = &hidden->entity();
    step();
    EXPECT_TRUE(starts().empty()) << "activated in update: starts at the next start phase";
    EXPECT_TRUE(hidden->entity().activeSelf());
    step();
    EXPECT_EQ(starts(), std::vector<std::string>{"Hidden"});
}

TEST_F(StartQueue, ToggledAndDisabledComponentsStartOnceAndOnlyWhenRunning) {
    Starter* s = starter("Toggled");
    s->setEnabled(false);
    s->setEnabled(true);
    s->setEnabled(false);
    // It was runnable at creation and between the toggles, but what counts is its state when the
    // start phase comes.
    step(3);
    EXPECT_TRUE(starts().empty()) << "disabled: no start";
    s->setEnabled(true);
    // Becomes runnable twice before a frame runs, yet may start only once.
    s->entity().setActive(false);
    s->entity().setActive(true);
    step(3);
    EXPECT_EQ(starts(), std::vector<std::string>{"Toggled"});
    s->entity().setActive(false);
    s->entity().setActive(true);
    step();
    EXPECT_EQ(starts().size(), 1u) << "start runs once in a component's life";
}
