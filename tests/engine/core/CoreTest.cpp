// The engine contract: hook order, activation, routines, invokes, clone, handles, transforms, random.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/World.h"
#include "support/WorldFixture.h"

using namespace engine;
using lrtest::callLog;

namespace {

// Steps a world frame by frame and compares what its components log or count with the exact result
// expected. Hooks append to one call log shared by the tests, and drain() returns and empties it,
// so an expectation covers only what happened since the last drain. Routine and invoke tests count
// steps instead, and state times as whole frames of 1/60 s. The clone, handle and finding tests
// compare pointers within one world, while the transform and random tests at the end do without
// the fixture.
struct Probe : Component {
    std::string tag;
    void onCreate() override { callLog().push_back(tag + ".onCreate"); }
    void onEnable() override { callLog().push_back(tag + ".onEnable"); }
    void start() override { callLog().push_back(tag + ".start"); }
    void update() override { callLog().push_back(tag + ".update"); }
    void lateUpdate() override { callLog().push_back(tag + ".lateUpdate"); }
    void onGui() override { callLog().push_back(tag + ".onGui"); }
    void onDisable() override { callLog().push_back(tag + ".onDisable"); }
    void onDestroy() override { callLog().push_back(tag + ".onDestroy"); }
};

// Under an active parent, or none, onCreate and onEnable have already logged an empty tag when the
// name is assigned. Under an inactive parent they run later and carry the name.
Probe* addProbe(World& w, const std::string& name, Entity* parent = nullptr) {
    Entity* e = w.createEntity(name, parent);
    auto* p = e->addComponent<Probe>();
    p->tag = name;
    return p;
}

struct Spawner : Component {
    // Creates a probe during its update: the new one starts in the next frame.
    bool done = false;
    void update() override {
        if (done) return;
        // Set before spawning, so later frames add no second probe.
        done = true;
        callLog().push_back("spawn");
        // addComponent runs onCreate and onEnable before it returns, hence ".onCreate" right after
        // "spawn". The tag "late" shows first in the start hook of the next frame.
        auto* p = world().createEntity("late")->addComponent<Probe>();
        p->tag = "late";
    }
};

class Core : public lrtest::WorldFixture {
protected:
    // The log outlives a single test, so entries left by the previous one would otherwise show up
    // in the first drain.
    void SetUp() override { callLog().clear(); }
};

std::vector<std::string> drain() {
    auto v = callLog();
    callLog().clear();
    return v;
}

} // namespace

TEST_F(Core, HookOrderWithinAFrame) {
    addProbe(world, "a");
    // onCreate/onEnable run inside the creation call; tags are set after, so the first two are "."
    drain();
    // The first frame has the one start, ahead of update. The second frame must repeat everything
    // except that start.
    step();
    EXPECT_EQ(drain(), (std::vector<std::string>{"a.start", "a.update", "a.lateUpdate", "a.onGui"}));
    step();
    EXPECT_EQ(drain(), (std::vector<std::string>{"a.update", "a.lateUpdate", "a.onGui"}));
}

TEST_F(Core, EntityCreatedDuringUpdateStartsNextFrame) {
    world.createEntity("s")->addComponent<Spawner>();
    step();
    auto v = drain();
    // The spawned probe gets onCreate/onEnable at once but no start, update or later hooks this frame.
    EXPECT_EQ(v, (std::vector<std::string>{"spawn", ".onCreate", ".onEnable"}));
    step();
    EXPECT_EQ(drain(), (std::vector<std::string>{"late.start", "late.update", "late.lateUpdate", "late.onGui"}));
}

TEST_F(Core, PendingDestructionGetsOnlyDisableAndDestroy) {
    Probe* a = addProbe(world, "a");
    step();
    drain();
    world.destroy(&a->entity());
    // The handle is made after destroy() but before the frame that carries it out. It may still
    // refer to the component here and must read false once onDestroy has run.
    Ref<Probe> ref(a);
    // A pending entity drops out of name lookup at once, while its hooks wait for the next step.
    EXPECT_EQ(world.findByName("a"), nullptr);
    step();
    EXPECT_EQ(drain(), (std::vector<std::string>{"a.onDisable", "a.onDestroy"}));
    EXPECT_FALSE(ref);
}

TEST_F(Core, DelayedDestructionIsScaled) {
    Probe* a = addProbe(world, "a");
    Ref<Probe> ref(a);
    // 0.5 s is 30 frames of 1/60 s. After 29 the entity is still alive, the 100 frames at time
    // scale 0 add nothing, and one more scaled frame makes 30 and destroys it.
    world.destroy(&a->entity(), 0.5f);
    step(29);
    EXPECT_TRUE(ref);
    world.setTimeScale(0);
    step(100);
    EXPECT_TRUE(ref);
    world.setTimeScale(1);
    step(1);
    EXPECT_FALSE(ref);
}

TEST_F(Core, ActivationRunsEnableDisableInPreOrderAndOnlyOnChange) {
    Probe* p = addProbe(world, "p");
    Probe* c = addProbe(world, "c", &p->entity());
    (void)c;
    drain();
    // The parent's hook comes before the child's in both directions; disabling does not run in
    // reverse.
    p->entity().setActive(false);
    EXPECT_EQ(drain(), (std::vector<std::string>{"p.onDisable", "c.onDisable"}));
    // Setting the value it already has must not run the hooks again.
    p->entity().setActive(false);
    EXPECT_TRUE(drain().empty());
    p->entity().setActive(true);
    EXPECT_EQ(drain(), (std::vector<std::string>{"p.onEnable", "c.onEnable"}));
    // This switches off one component, not the entity, so the child's probe gets no onDisable.
    p->enabled() ? p->setEnabled(false) : void();
    EXPECT_EQ(drain(), (std::vector<std::string>{"p.onDisable"}));
}

TEST_F(Core, InactiveEntityCreatesOnFirstActivation) {
    Entity* parent = world.createEntity("parent");
    // The child's own flag stays on, but an inactive parent is enough to hold back its onCreate.
    parent->setActive(false);
    Probe* p = addProbe(world, "child", parent);
    p->tag = "child";
    drain();
    step();
    EXPECT_TRUE(drain().empty());
    // The delayed onCreate and the onEnable run inside setActive, before it returns. Only start
    // waits for the next step.
    parent->setActive(true);
    EXPECT_EQ(drain(), (std::vector<std::string>{"child.onCreate", "child.onEnable"}));
    step();
    EXPECT_EQ(drain().front(), "child.start");
}

// --- Routines --------------------------------------------------------------------------------

namespace {
struct Counter : Component {
    int steps = 0;
    // -1 means the routine has not reached that point yet.
    int64_t firstStepFrame = -1, resumedFrame = -1;
    // Never ends by itself. The count is one for the part that runs inside startRoutine, plus one
    // for each frame that resumes it.
    Routine everyFrame() {
        for (;;) {
            ++steps;
            co_await nextFrame();
        }
    }
    Routine waitSeconds(double t) {
        // Runs inside startRoutine, so the caller can read the starting frame as soon as that call
        // returns.
        firstStepFrame = world().time().frameCount;
        co_await seconds(t);
        resumedFrame = world().time().frameCount;
    }
    Routine selfStop() {
        ++steps;
        co_await nextFrame();
        ++steps;
        // Works only if the routine was started under the name "self". Stopping does not cut the
        // body short here: it runs on to the next co_await and is never resumed from there.
        stopRoutine("self");
        co_await nextFrame();
        ++steps; // never reached
    }
    bool startInUpdate = false;
    void update() override {
        if (startInUpdate) {
            // Cleared first, or each later update would start another loop and the step count
            // would grow too fast.
            startInUpdate = false;
            startRoutine("loop", everyFrame());
        }
    }
};
} // namespace

TEST_F(Core, RoutineStartedInUpdateRunsAtOnceAndResumesNextFrame) {
    auto* c = world.createEntity("c")->addComponent<Counter>();
    c->startInUpdate = true;
    step();
    EXPECT_EQ(c->steps, 1); // the first step ran inside update, not again in this frame's routine phase
    step();
    EXPECT_EQ(c->steps, 2);
}

TEST_F(Core, SecondsCountsScaledFrames) {
    struct Case {
        double t;
        int frames;
    };
    for (Case k : {Case{0.2, 12}, Case{1.0, 60}, Case{0.5, 30}}) {
        SCOPED_TRACE(k.t);
        auto* c = world.createEntity("c")->addComponent<Counter>();
        // Takes the new component through its first frame, so that the count below begins between
        // two frames.
        step();
        c->startRoutine(c->waitSeconds(k.t));
        int64_t from = c->firstStepFrame;
        // One frame short of the wait. For 0.2 s that is 11 steps with no resume; the twelfth must
        // resume, at frame from + 12. Rounding in the summed frame times must not cost an extra
        // frame.
        step(k.frames - 1);
        EXPECT_EQ(c->resumedFrame, -1);
        step();
        EXPECT_EQ(c->resumedFrame - from, k.frames);
    }
}

TEST_F(Core, SecondsNeverEndsAtTimeScaleZero) {
    auto* c = world.createEntity("c")->addComponent<Counter>();
    c->startRoutine(c->waitSeconds(0.1));
    world.setTimeScale(0);
    // However many frames pass, none of them counts towards the wait. Back at scale 1, the full
    // 0.1 s is still due, which is 6 frames.
    step(600);
    EXPECT_EQ(c->resumedFrame, -1);
    world.setTimeScale(1);
    step(6);
    EXPECT_NE(c->resumedFrame, -1);
}

TEST_F(Core, StopByNameStopsOnlyThatRoutineAndSelfStop) {
    auto* c = world.createEntity("c")->addComponent<Counter>();
    c->startRoutine("a", c->everyFrame());
    c->startRoutine("b", c->everyFrame());
    // Each routine has run its first step inside startRoutine: 1 + 1.
    EXPECT_EQ(c->steps, 2);
    c->stopRoutine("a");
    step(3);
    // Only "b" goes on: 2 + 3 frames = 5. With "a" still running it would be 8.
    EXPECT_EQ(c->steps, 5);
    auto* d = world.createEntity("d")->addComponent<Counter>();
    d->startRoutine("self", d->selfStop());
    step(5);
    // One step at the start and one in the first frame, which also stops the routine. The other
    // four frames add nothing.
    EXPECT_EQ(d->steps, 2);
    EXPECT_EQ(d->runningRoutines(), 0);
}

TEST_F(Core, DeactivationStopsRoutinesDisablingDoesNot) {
    auto* c = world.createEntity("c")->addComponent<Counter>();
    c->startRoutine(c->everyFrame());
    c->setEnabled(false);
    step(2);
    // One step at the start plus two frames while disabled: routines do not depend on the enabled
    // flag.
    EXPECT_EQ(c->steps, 3);
    c->setEnabled(true);
    // No frame passes between the two calls, so the routine must be stopped inside
    // setActive(false) itself. Activating again does not bring it back.
    c->entity().setActive(false);
    c->entity().setActive(true);
    step(2);
    EXPECT_EQ(c->steps, 3);
}

TEST_F(Core, InvokesCancelByNameAndSurviveStopAll) {
    auto* c = world.createEntity("c")->addComponent<Counter>();
    int fired = 0;
    int* f = &fired;
    c->invoke("x", 0.2f, [f] { ++*f; });
    // Adds 10 rather than 1, so the total tells which invoke fired: 1 is "x" alone, 11 would be
    // both.
    c->invoke("y", 0.2f, [f] { *f += 10; });
    c->stopAllRoutines();
    c->cancelInvoke("y");
    // 0.2 s is 12 frames, so after 11 nothing may have fired. The twelfth fires "x", which
    // stopAllRoutines left pending.
    step(11);
    EXPECT_EQ(fired, 0);
    step(1);
    EXPECT_EQ(fired, 1);
}

namespace {
struct Failing : Component {
    // Grows only in frames where the component is enabled, so it shows when a failure switched it
    // off.
    int updates = 0;
    void update() override { ++updates; }
    Routine throwsAfterAFrame(bool standard) {
        // Puts the throw in a later frame, where the world resumes the routine, and not inside the
        // startRoutine call of the test.
        co_await nextFrame();
        if (standard) throw std::runtime_error("bad step");
        throw 42;
    }
};
} // namespace

// A routine or invoke that throws is reported in one line and disables its component, as a hook
// that throws does; other components go on.
TEST_F(Core, RoutineAndInvokeFailuresReportOnceAndDisableTheComponent) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*begin)(Failing&);
        const char* line;
    };
    const Case cases[] = {
        {"routine, standard exception", [](Failing& f) { f.startRoutine(f.throwsAfterAFrame(true)); },
         "routine on f: bad step"},
        {"routine, anything else", [](Failing& f) { f.startRoutine(f.throwsAfterAFrame(false)); },
         "routine on f: unknown exception"},
        {"invoke, standard exception",
         [](Failing& f) { f.invoke("i", 0.05f, [] { throw std::runtime_error("bad call"); }); },
         "invoke on f: bad call"},
        {"invoke, anything else", [](Failing& f) { f.invoke("i", 0.05f, [] { throw 42; }); },
         "invoke on f: unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world for each case keeps the failed component of one case out of the next.
        World w;
        auto* f = w.createEntity("f")->addComponent<Failing>();
        auto* bystander = w.createEntity("b")->addComponent<Failing>();
        c.begin(*f);
        ::testing::internal::CaptureStderr();
        // The invokes are due after 0.05 s, or 3 frames, and the routines throw on their first
        // resume. That leaves several frames in which a repeated report or an extra update would
        // show.
        for (int i = 0; i < 10; ++i) w.step(1.0 / 60.0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        size_t lines = 0;
        // Counts the places where the text occurs. Two would mean the failed work was run or
        // reported again.
        for (size_t at = err.find(c.line); at != std::string::npos; at = err.find(c.line, at + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << err;
        EXPECT_FALSE(f->enabled());
        EXPECT_LT(f->updates, 10);
        EXPECT_EQ(bystander->updates, 10);
        EXPECT_TRUE(bystander->enabled());
    }
}

TEST_F(Core, RoutineFramesArePooled) {
    auto* c = world.createEntity("c")->addComponent<Counter>();
    // Warms up the pool. A wait of 0.01 s is shorter than a frame, so each routine ends in the
    // step after its start and its frame is free for the next round.
    for (int i = 0; i < 10; ++i) {
        c->startRoutine(c->waitSeconds(0.01));
        step();
    }
    // From here one routine at a time is alive, so 100 more must all be served from frames already
    // pooled.
    size_t misses = routineFramePoolMisses();
    for (int i = 0; i < 100; ++i) {
        c->startRoutine(c->waitSeconds(0.01));
        step();
    }
    EXPECT_EQ(routineFramePoolMisses(), misses);
}

// --- Clone, handles, finding -----------------------------------------------------------------

namespace {
struct Linker : Component {
    // The two references cover both cases for a clone: a target within the copied tree and one
    // outside it.
    Ref<Entity> inside, outside;
    Ref<Linker> self;
    int value = 0;
    void visit(FieldVisitor& v) override {
        field(v, "inside", inside);
        field(v, "outside", outside);
        field(v, "self", self);
        field(v, "value", value);
    }
    void onCreate() override { callLog().push_back("clone.onCreate"); }
};
} // namespace

TEST_F(Core, CloneRemapsInternalReferencesKeepsExternalAndRunsHooksBeforeReturn) {
    Entity* outside = world.createEntity("outside");
    Entity* tmpl = world.createTemplate("T");
    Entity* child = world.createTemplate("Child", tmpl);
    // Gives the copied child a flag that differs from the default, to show that cloning keeps it.
    child->setActive(false);
    auto* l = tmpl->addComponent<Linker>();
    l->inside = child;
    l->outside = outside;
    l->self = l;
    l->value = 7;
    drain();
    // glm::quat takes w first, so (1, 0, 0, 0) is no rotation.
    Entity* copy = world.clone(*tmpl, {1, 2, 3}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(drain(), (std::vector<std::string>{"clone.onCreate"}));
    auto* cl = copy->getComponent<Linker>();
    ASSERT_NE(cl, nullptr);
    // The template's reference led to its own child, so the copy's must lead to the copy's child.
    // The outside entity is not part of the tree and stays the same pointer.
    EXPECT_EQ(cl->inside.get(), copy->children()[0]);
    EXPECT_FALSE(copy->children()[0]->activeSelf());
    EXPECT_EQ(cl->outside.get(), outside);
    EXPECT_EQ(cl->self.get(), cl);
    EXPECT_EQ(cl->value, 7);
    EXPECT_EQ(copy->name(), "T");
    EXPECT_EQ(copy->transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(world.findWithTag("Untagged"), outside); // templates are never found
}

TEST_F(Core, FindWithTagSkipsInactiveAndPending) {
    Entity* a = world.createEntity("a");
    a->setTag("Player");
    Entity* b = world.createEntity("b");
    b->setTag("Player");
    EXPECT_EQ(world.findWithTag("Player"), a);
    world.destroy(a);
    // No step has run since destroy(), so the pending entity must be skipped at once.
    EXPECT_EQ(world.findWithTag("Player"), b);
    b->setActive(false);
    EXPECT_EQ(world.findWithTag("Player"), nullptr);
}

TEST_F(Core, GetComponentInChildrenDepthFirst) {
    Entity* r = world.createEntity("r");
    Entity* c1 = world.createEntity("c1", r);
    Entity* g = world.createEntity("g", c1);
    Entity* c2 = world.createEntity("c2", r);
    auto* pg = g->addComponent<Probe>();
    c2->addComponent<Probe>();
    // The probe on "g" lies deeper than the one on "c2", but the whole branch of "c1" is searched
    // first. A search level by level would return the other one.
    EXPECT_EQ(r->getComponentInChildren<Probe>(), pg);
    EXPECT_EQ(r->getComponent<Probe>(), nullptr);
}

// --- Transform and random --------------------------------------------------------------------

TEST(Transform, EulerReadBackAndConventions) {
    World w;
    Entity* e = w.createEntity("e");
    e->transform().setEulerAngles({0, 180, 0});
    // The same rotation can be written as (180, 0, 180), so the read-back has to choose the form
    // that was set.
    EXPECT_EQ(e->transform().eulerAngles(), glm::vec3(0, 180, 0));
    e->transform().setEulerAngles({-10, 0, 0});
    // Angles read back from 0 up to 360: -10 + 360 = 350.
    EXPECT_EQ(e->transform().eulerAngles().x, 350.0f);
    e->transform().setEulerAngles({0, 90, 0});
    glm::vec3 f = e->transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-6); // positive yaw turns +z towards +x
    e->transform().setEulerAngles({30, 0, 0});
    EXPECT_LT(e->transform().forward().y, 0); // positive pitch tilts forward down
    // Derived angles near 0 read 0, never 359.9999.
    e->transform().setRotation(eulerToQuat({0, 359.99999f, 0}));
    EXPECT_EQ(e->transform().eulerAngles().y, 0.0f);
    glm::vec3 back = quatToEuler(eulerToQuat({20, 40, 60}));
    EXPECT_NEAR(back.x, 20, 1e-3);
    EXPECT_NEAR(back.y, 40, 1e-3);
    EXPECT_NEAR(back.z, 60, 1e-3);
}

TEST(Transform, ParentKeepsWorldPlacementUnlessAsked) {
    World w;
    Entity* p = w.createEntity("p");
    p->transform().setPosition({10, 0, 0});
    p->transform().setEulerAngles({0, 90, 0});
    Entity* c = w.createEntity("c");
    c->transform().setPosition({0, 0, 5});
    c->setParent(p);
    glm::vec3 wp = c->transform().position();
    EXPECT_NEAR(wp.z, 5, 1e-5);
    EXPECT_NEAR(wp.x, 0, 1e-5);
    Entity* d = w.createEntity("d");
    d->transform().setLocalPosition({0, 0, 1});
    // With false the local values are kept. The parent's yaw of 90 turns local (0, 0, 1) into (1,
    // 0, 0), and its position adds 10, giving x = 11.
    d->setParent(p, false);
    EXPECT_NEAR(d->transform().position().x, 11, 1e-5);
    c->setParent(nullptr);
    EXPECT_NEAR(c->transform().position().z, 5, 1e-5);
}

TEST(RandomTest, FloatRangeIncludesBothEndsAndIsDeterministic) {
    Random a(42), b(42);
    bool lo = false, hi = false;
    for (int i = 0; i < 200000 && !(lo && hi); ++i) {
        float v = a.range(0.0f, 1.0f);
        // Ends are rare (1 in 2^24) so check through a tiny range instead.
        (void)v;
        float t = a.range(-1.0f, 1.0f);
        EXPECT_GE(t, -1.0f);
        EXPECT_LE(t, 1.0f);
        // Repeats the calls made on the first generator, in the same order. Both start from one
        // seed, so their next raw values must agree after the loop.
        b.range(0.0f, 1.0f);
        b.range(-1.0f, 1.0f);
    }
    EXPECT_EQ(a.next(), b.next());
    // Both ends occur: draw raw values until each extreme appears in a coarse mapping.
    Random r(7);
    // With each end at 1 in 2^24, about 16.8 million draws, 50 million give about three hits per
    // end on average. The fixed seed makes every run the same, and the loop stops once both ends
    // were seen.
    for (int i = 0; i < 50000000 && !(lo && hi); ++i) {
        float v = r.range(0.0f, 1.0f);
        lo |= v == 0.0f;
        hi |= v == 1.0f;
    }
    EXPECT_TRUE(lo);
    EXPECT_TRUE(hi);
    // The integer range leaves out its upper end, unlike the float one: for n = 1 the only result
    // is 0.
    for (int n : {1, 3, 7}) {
        Random q(1);
        for (int i = 0; i < 1000; ++i) {
            int v = q.range(n);
            EXPECT_TRUE(v >= 0 && v < n);
        }
    }
}
