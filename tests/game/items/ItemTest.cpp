// Item rules on a fixture run: coins, obstacles, power-ups, the magnet pull, the spin zone and effects.
#include <gtest/gtest.h>

#include "tests/game/run/RunWorld.h"

namespace {

using namespace lrtest;
using Type = Item::TypeItem;

// Drives pickups and obstacles through a simulated run and checks what they leave behind: life,
// tries, score, sounds, camera shake and the item's own position. Tests place items with makeItem,
// then cause a contact by calling ItemGet, by handing the item to the runner's trigger, or by
// stepping frames until the two meet. Item::lifecount and Item::coin_count are static and so
// shared by all items, which is why tests compare them with an earlier reading or set them first.
// Taking an item usually means moving it to Item::kParking rather than destroying it, so item
// pointers are still read after a pickup.
class ItemRules : public RunWorld {
protected:
    bool parked(const Item* item) const { return item->transform().position() == Item::kParking; }
    // Copies the list before clearing it, so each call returns just the events raised since the
    // last one.
    std::vector<std::string> takeEvents() {
        std::vector<std::string> e = world.events().events();
        world.events().clear();
        return e;
    }
    // The template is shared by the items that point to it; time sets how long the shown copy
    // lasts before its DestroyEffect retires it.
    engine::Entity* effectTemplate(float time) {
        engine::Entity* t = world.createTemplate("Sparkle");
        t->addComponent<game::DestroyEffect>()->time = time;
        return t;
    }
};

TEST_F(ItemRules, RulesByKindAndState) {
    spawnRunning();
    Controller* c = player();
    struct Case {
        const char* why;
        Type type;
        bool rolling, sprint, ageless, suppressed;
        float lifeDelta;
        int lifecountDelta, coinCountDelta;
        const char* sound; // "" for none
        bool shake, parked;
    };
    // Life and tries are separate: lifeDelta is for run->life, lifecountDelta for Item::lifecount.
    // An obstacle met in a sprint leaves life at 10, yet takes one try and is parked. While
    // ageless it also takes a try, but stays in place without a shake, even if a sprint is
    // running.
    const Case cases[] = {
        {"coin", Type::Coin, false, false, false, false, 0, 0, 1, "sound GetCoin", false, true},
        {"plain obstacle", Type::Obstacle, false, false, false, false, -1, -1, 0, "sound HitOBJ", true, false},
        {"roll obstacle while rolling passes", Type::Obstacle_Roll, true, false, false, false, 0, 0, 0, "", false,
         false},
        {"roll obstacle standing hits", Type::Obstacle_Roll, false, false, false, false, -1, -1, 0, "sound HitOBJ",
         true, false},
        {"obstacle in a sprint is knocked away", Type::Obstacle, false, true, false, false, 0, -1, 0, "sound HitOBJ",
         true, true},
        {"roll obstacle in a sprint", Type::Obstacle_Roll, false, true, false, false, 0, -1, 0, "sound HitOBJ", true,
         true},
        {"obstacle while ageless", Type::Obstacle, false, false, true, false, 0, -1, 0, "sound HitOBJ", false, false},
        {"ageless beats the sprint", Type::Obstacle, false, true, true, false, 0, -1, 0, "sound HitOBJ", false, false},
        {"suppressed coin", Type::Coin, false, false, false, true, 0, 0, 0, "", false, false},
        {"suppressed obstacle", Type::Obstacle, false, false, false, true, 0, 0, 0, "", false, false},
        {"suppressed power-up", Type::ItemMagnet, false, false, false, true, 0, 0, 0, "", false, false},
        {"null kind", Type::Null, false, false, false, false, 0, 0, 0, "", false, false},
        {"double jump", Type::ItemJump, false, false, false, false, 0, 0, 0, "sound GetItem", false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        // Camera, run and runner are shared by the rows, so what an earlier hit started must stop
        // before the flag is cleared; a shake seen below then belongs to this row.
        camera->stopAllRoutines();
        camera->shake = false;
        // With 10 in hand, a loss of 1 is never fatal, so a row cannot be affected by the rule
        // that a runner who has crashed loses no more tries.
        run->life = 10;
        run->ageless = k.ageless;
        run->deleyDetect = k.suppressed;
        c->isRoll = k.rolling;
        // The sprint is faked by its timer alone, which leaves the speed as it was.
        c->timeSprint = k.sprint ? 3 : 0;
        Item* item = makeItem(k.why, k.type, {1.8f, 0, 50});
        item->decreaseLife = 1;
        item->scoreAdd = 1;
        item->duration = 5;
        const int lifecount = Item::lifecount, coins = Item::coin_count;
        // Drops whatever the setup raised, so that the list read after ItemGet holds this contact
        // only.
        takeEvents();
        item->ItemGet();
        const std::vector<std::string> ev = takeEvents();
        EXPECT_FLOAT_EQ(run->life, 10 + k.lifeDelta);
        EXPECT_EQ(Item::lifecount, lifecount + k.lifecountDelta);
        EXPECT_EQ(Item::coin_count, coins + k.coinCountDelta);
        // An empty name demands complete silence; otherwise there must be exactly one event, so an
        // extra sound fails the row too.
        if (*k.sound) {
            ASSERT_EQ(ev.size(), 1u);
            EXPECT_EQ(ev[0], k.sound);
        } else {
            EXPECT_TRUE(ev.empty());
        }
        EXPECT_EQ(camera->shake, k.shake);
        EXPECT_EQ(parked(item), k.parked);
        EXPECT_TRUE(item->itemActive) << "a pickup leaves the floor booking alone";
    }
}

// A sprint shields life but not tries: three contacts bring lifecount down to 0, while run->life
// is still the starting value.
TEST_F(ItemRules, ThreeObstacleContactsInASprintEndTheLevelsLives) {
    spawnRunning();
    player()->Sprint(20, 5);
    for (int i = 0; i < 3; ++i) makeItem("Block", Type::Obstacle, {0, 0, 0})->ItemGet();
    EXPECT_EQ(Item::lifecount, 0);
    EXPECT_FLOAT_EQ(run->life, run->starterLife);
}

// One crash, one try: the falling runner touching the next obstacle before the restart takes
// nothing more, so the crash panel's tries left stay right; after the restart a hit counts again.
TEST_F(ItemRules, ContactsAfterTheFatalHitTakeNoFurtherTry) {
    spawnRunning();
    // One life and a decreaseLife of 1 make the very first contact fatal: 1 - 1 = 0.
    ASSERT_FLOAT_EQ(run->life, 1);
    Item* first = makeItem("Barrier", Type::Obstacle, {1.8f, 0, 250}); // out of reach: contacts are handed in
    Item* next = makeItem("Block", Type::Obstacle, {1.8f, 0, 252});
    Item* bar = makeItem("RollBar", Type::Obstacle_Roll, {1.8f, 0, 254});
    for (Item* i : {first, next, bar}) i->decreaseLife = 1;
    frame(); // the items' first frame (their start sets the level's tries)
    ASSERT_EQ(Item::lifecount, 3);
    player()->onTriggerEnter(first->entity());
    EXPECT_EQ(Item::lifecount, 2);
    EXPECT_LE(run->life, 0);
    // The later contacts must fall between the crash and Reset(), with the run still in its fallen
    // state.
    frames(4);
    player()->onTriggerEnter(next->entity());
    // The roll obstacle is handed in as well, so both obstacle kinds are held to the rule.
    player()->onTriggerEnter(bar->entity());
    EXPECT_EQ(Item::lifecount, 2) << "the crash cost one try";
    const std::vector<std::string>& ev = world.events().events();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "sound HitOBJ"), 2) << "the contacts still sound";
    // Reset() ends the crashed state. Without it the hit below would be ignored and lifecount
    // would stay at 2.
    run->Reset();
    frames(2);
    next->ItemGet();
    EXPECT_EQ(Item::lifecount, 1) << "after the restart a hit takes a try again";
}

TEST_F(ItemRules, PowerUpsStartOnTheRunner) {
    spawnRunning();
    Controller* c = player();
    Item* sprint = makeItem("Sprint", Type::ItemSprint, {0, 0, 0});
    sprint->itemEffectValue = 20;
    sprint->duration = 4;
    sprint->ItemGet();
    EXPECT_FLOAT_EQ(run->speed, 20);
    // No frame is stepped after ItemGet, yet one kDt is already gone: the countdown takes its
    // first step within the pickup itself.
    EXPECT_FLOAT_EQ(c->timeSprint, 4 - float(kDt));
    Item* magnet = makeItem("Magnet", Type::ItemMagnet, {0, 0, 0});
    magnet->duration = 10;
    magnet->ItemGet();
    EXPECT_TRUE(c->magnet->activeSelf());
    EXPECT_TRUE(parked(magnet));
}

TEST_F(ItemRules, TheMultiplierAppliesOnlyWhileItRuns) {
    spawnRunning();
    Controller* c = player();
    Item* coin = makeItem("Coin", Type::Coin, {0, 0, 0});
    coin->scoreAdd = 1;
    Item* x2 = makeItem("X2", Type::ItemMultiply, {0, 0, 0});
    x2->duration = 0.5f;
    x2->itemEffectValue = 2;
    Item* x3 = makeItem("X3", Type::ItemMultiply, {0, 0, 0});
    x3->duration = 0.5f;
    x3->itemEffectValue = 3;
    // Both pickups are taken while the first is still running. The second replaces the value
    // rather than multiplying it, so the result is 3 and not 2 * 3 = 6.
    x2->ItemGet();
    x3->ItemGet();
    EXPECT_FLOAT_EQ(run->multiplyValue, 3) << "the second pickup's value";
    EXPECT_TRUE(c->isMultiply);
    coin->HitCoin();
    // One coin is worth scoreAdd * multiplyValue, here 1 * 3.
    EXPECT_FLOAT_EQ(run->coin, 3);
    // These frames outlast the 0.5 second duration. The next coin then adds plain scoreAdd, 3 + 1
    // = 4, because isMultiply decides and not the leftover multiplyValue.
    frames(40);
    EXPECT_FALSE(c->isMultiply);
    coin->HitCoin();
    EXPECT_FLOAT_EQ(run->coin, 4) << "after the multiplier: scoreAdd, though multiplyValue stays 3";
    EXPECT_FLOAT_EQ(run->multiplyValue, 3);
}

TEST_F(ItemRules, TheRunnerCollectsWhatItTouchesAndIgnoresFakes) {
    spawnRunning();
    const float z = pos().z;
    Item* coin = makeItem("Coin", Type::Coin, {0, 0.8f, z + 4});
    coin->scoreAdd = 1;
    coin->effectHit = effectTemplate(0.5f);
    // Tagged as an item but without the component: ignored.
    engine::Entity* fake = world.createEntity("Fake");
    fake->setTag("Item");
    // Two units ahead and so nearer than the coin at four: the runner meets the fake first and
    // must still go on to collect the coin.
    fake->transform().setPosition({0, 0.8f, z + 2});
    fake->addComponent<engine::SphereTrigger>()->radius = 0.4f;
    // Stops on the frame the coin is parked; the limit of 60 turns a missed coin into a failed
    // assertion instead of an endless loop.
    for (int i = 0; i < 60 && !parked(coin); ++i) frame();
    ASSERT_TRUE(parked(coin));
    EXPECT_FLOAT_EQ(run->coin, 1);
    EXPECT_EQ(countSeen("sound GetCoin"), 1);
    EXPECT_EQ(Item::coin_count, 1);
    // The sparkle rides on the runner, half a unit up, and removes itself.
    engine::Entity* fx = player()->entity().findChild("Sparkle");
    ASSERT_NE(fx, nullptr);
    EXPECT_NEAR(fx->transform().localPosition().y, 0.5f, 1e-4f);
    // Runs just past the effect's 0.5 seconds, after which it must no longer hang on the runner.
    frames(31);
    EXPECT_EQ(player()->entity().findChild("Sparkle"), nullptr);
}

TEST_F(ItemRules, AnItemWithoutAnEffectStillCollects) {
    spawnRunning();
    Item* star = makeItem("Jump", Type::ItemJump, {0, 0, 0});
    star->duration = 3;
    // effectHit is left unset here, so the pickup must still apply its power and add no child to
    // the runner.
    const size_t children = player()->entity().children().size();
    star->ItemGet();
    EXPECT_TRUE(player()->isDoubleJump);
    EXPECT_TRUE(parked(star));
    EXPECT_EQ(player()->entity().children().size(), children);
}

TEST_F(ItemRules, AnEffectWithTimeZeroGoesAtTheEndOfItsFirstFrame) {
    spawnRunning();
    Item* coin = makeItem("Coin", Type::Coin, {0, 0, 0});
    coin->effectHit = effectTemplate(0);
    coin->ItemGet();
    // The effect is attached during ItemGet, before any frame has run.
    ASSERT_NE(player()->entity().findChild("Sparkle"), nullptr);
    frame(); // its first frame: started and destroyed at the end
    // The template is also called Sparkle, so this check relies on findByName leaving templates
    // out.
    EXPECT_EQ(world.findByName("Sparkle"), nullptr);
}

TEST_F(ItemRules, TheMagnetPullCreditsOnTheFrameWithinReachAndParksOnTheNext) {
    frame();
    engine::Entity* target = world.createEntity("Target");
    target->transform().setPosition({0, 0, 0});
    Item* coin = makeItem("Coin", Type::Coin, {0, 0, 3});
    coin->scoreAdd = 1;
    frame();
    // Set to zero after the coin has had its first frame, so the later check for 0 has a known
    // starting point.
    Item::coin_count = 0;
    coin->startRoutine("UseAbsorb", coin->UseAbsorb(target));
    // The flag is already up before a frame is stepped, so other code can tell at once that the
    // coin is taken by a pull.
    EXPECT_TRUE(coin->useAbsorb);
    int credited = -1;
    // The score is looked at before each step, so the loop ends on the very frame that credits the
    // coin. One step more would park it, and the checks on the state in between would miss their
    // moment.
    for (int i = 0; i < 120 && credited < 0; ++i) {
        if (run->coin > 0)
            credited = i;
        else
            frame();
    }
    ASSERT_GE(credited, 0);
    EXPECT_LT(glm::distance(coin->transform().position(), target->transform().position()), 0.6f);
    EXPECT_TRUE(coin->useAbsorb) << "still at the magnet for this frame";
    EXPECT_TRUE(coin->itemActive);
    EXPECT_EQ(Item::coin_count, 0) << "a pulled coin counts for the score, not the bank";
    frame();
    EXPECT_TRUE(parked(coin));
    EXPECT_FALSE(coin->itemActive);
    EXPECT_FALSE(coin->useAbsorb);
    // Further frames must add nothing: a routine still alive after parking would show up as a
    // second credit or a second sound.
    frames(10);
    EXPECT_FLOAT_EQ(run->coin, 1);
    EXPECT_EQ(countSeen("sound GetCoin"), 1);
}

TEST_F(ItemRules, ACoinCreditedByThePullIsNeverCreditedAgainByTheRunner) {
    spawnRunning();
    // The pull runs far ahead of the runner, so only the direct contact below touches the coin.
    engine::Entity* target = world.createEntity("MagnetStandIn");
    target->transform().setPosition({0, 0, 200});
    Item* coin = makeItem("Coin", Type::Coin, {0, 0, 203});
    coin->scoreAdd = 1;
    frame();
    Item::coin_count = 0;
    coin->startRoutine("UseAbsorb", coin->UseAbsorb(target));
    // Ends in the short gap between credit and parking, when useAbsorb is still true; that is the
    // state the contact below has to handle.
    for (int i = 0; i < 120 && run->coin == 0; ++i) frame();
    ASSERT_FLOAT_EQ(run->coin, 1);
    ASSERT_TRUE(coin->useAbsorb);
    // The runner's trigger touches the credited coin before it is parked.
    player()->onTriggerEnter(coin->entity());
    // The contact finishes the pull instead of starting a pickup: the score stays at 1, the bank
    // count at 0, and the coin is parked at once.
    EXPECT_FLOAT_EQ(run->coin, 1);
    EXPECT_EQ(Item::coin_count, 0);
    EXPECT_TRUE(parked(coin));
    EXPECT_FALSE(coin->useAbsorb);
    // The routine has to be gone too, or it would go on acting on a coin that is already parked.
    EXPECT_EQ(coin->runningRoutines(), 0);
    frames(5);
    EXPECT_FLOAT_EQ(run->coin, 1);
}

TEST_F(ItemRules, ACoinTouchedDuringThePullIsCreditedByTheCoinRule) {
    spawnRunning();
    Item* coin = makeItem("Coin", Type::Coin, {0, 0, 100});
    coin->scoreAdd = 1;
    // The coin is far from the runner and no frame is stepped, so the pull has begun but credited
    // nothing. Unlike in the test above, the contact therefore pays in full, score and coin_count
    // both, and ends the routine.
    coin->startRoutine("UseAbsorb", coin->UseAbsorb(engine::Ref<engine::Entity>(&player()->entity())));
    player()->onTriggerEnter(coin->entity());
    EXPECT_FLOAT_EQ(run->coin, 1);
    EXPECT_EQ(Item::coin_count, 1);
    EXPECT_TRUE(parked(coin));
    EXPECT_EQ(coin->runningRoutines(), 0);
    frames(5);
    EXPECT_FLOAT_EQ(run->coin, 1);
}

TEST_F(ItemRules, TheMagnetZonePullsCoinsOnlyAndEachOnce) {
    spawnRunning();
    const float z = pos().z;
    Item* coin = makeItem("Coin", Type::Coin, {1.8f, 0, z + 12}, 0.4f);
    coin->scoreAdd = 1;
    // The obstacle and the power-up lie within the stretch the runner covers, so the zone has the
    // chance to pull them; their stored positions show that it did not.
    Item* block = makeItem("Block", Type::Obstacle, {-1.8f, 0, z + 12}, 0.7f);
    Item* star = makeItem("Star", Type::ItemJump, {1.8f, 0, z + 14}, 0.5f);
    const glm::vec3 blockAt = block->transform().position(), starAt = star->transform().position();
    player()->Magnet(10);
    int pulls = 0;
    for (int i = 0; i < 120; ++i) {
        frame();
        // Keeps the highest number of pulls seen at once. A final 1 means that a pull did start
        // and that no second one ever ran beside it; reading the count after the loop would give
        // 0, since the coin is parked by then.
        pulls = std::max(pulls, coin->runningRoutines(engine::nameId("UseAbsorb")));
    }
    EXPECT_EQ(pulls, 1);
    EXPECT_FLOAT_EQ(run->coin, 1) << "credited once, by the pull or by the runner";
    EXPECT_TRUE(parked(coin));
    EXPECT_EQ(block->transform().position(), blockAt);
    EXPECT_EQ(star->transform().position(), starAt) << "power-ups are not pulled";

    // A coin already being pulled keeps its one pull.
    Item* second = makeItem("Coin2", Type::Coin, {0, 0, 500});
    game::Magnet* zone = player()->magnet->getComponent<game::Magnet>();
    // Handing the same coin in twice stands for a repeated contact with the zone; the second must
    // not start another routine.
    zone->onTriggerEnter(second->entity());
    zone->onTriggerEnter(second->entity());
    EXPECT_EQ(second->runningRoutines(engine::nameId("UseAbsorb")), 1);
}

TEST_F(ItemRules, TheCoinZoneSpinsCoinsThatHaveASpin) {
    spawnRunning();
    const float z = pos().z;
    Item* spinning = makeItem("Coin", Type::Coin, {1.8f, 0.8f, z + 50});
    engine::Entity* mesh = world.createEntity("Mesh", &spinning->entity());
    (void)mesh;
    auto* coinClips = spinning->entity().addComponent<engine::ClipPlayer>();
    coinClips->clips = {clip("CoinAnimation")};
    auto* spin = spinning->entity().addComponent<game::ItemRotate>();
    // This link is what makes the coin spin; the plain coin beside it is left without one and must
    // pass through the same zone without trouble.
    spinning->itemRotate = spin;
    Item* plain = makeItem("Plain", Type::Coin, {-1.8f, 0.8f, z + 50});
    frame();
    // At 50 units ahead the clip is still idle, which proves that the runner's approach starts it
    // and not the setup.
    EXPECT_FALSE(coinClips->isPlaying("CoinAnimation"));
    for (int i = 0; i < 120 && !coinClips->isPlaying("CoinAnimation"); ++i) frame();
    EXPECT_TRUE(coinClips->isPlaying("CoinAnimation"));
    EXPECT_FALSE(parked(plain));
    // Reset must also stop the clip, so that a coin used again does not start out spinning.
    spin->Reset();
    EXPECT_FALSE(coinClips->isPlaying("CoinAnimation"));
}

TEST_F(ItemRules, ResetTakesTheItemOffTheTrack) {
    spawnRunning();
    engine::Entity* floor = world.createEntity("FloorPiece");
    floor->transform().setPosition({0, 0, 64});
    Item* coin = makeItem("Coin", Type::Coin, {0, 0, 70});
    // Parented to a floor piece as on a real track. Reset has to detach it, otherwise the parked
    // coin would still move with the floor.
    coin->entity().setParent(floor);
    coin->useAbsorb = true;
    coin->Reset();
    EXPECT_FALSE(coin->itemActive);
    EXPECT_FALSE(coin->useAbsorb);
    EXPECT_EQ(coin->entity().parent(), nullptr);
    EXPECT_TRUE(parked(coin));
    // HideObj leaves a pulled coin where it is.
    Item* pulled = makeItem("Pulled", Type::Coin, {0, 0, 70});
    pulled->useAbsorb = true;
    // HideObj respects useAbsorb and leaves parking to the pull, whereas Reset clears the flag and
    // parks regardless.
    pulled->HideObj();
    EXPECT_FALSE(parked(pulled));
}

} // namespace

// Both coins share one template, which is what lets the second reuse the effect of the first. The
// pointer kept in shown stays usable after the effect's time is up, because the entity is hidden
// and detached, not destroyed.
TEST_F(ItemRules, EffectsArePooledByTemplateOnceRetired) {
    spawnRunning();
    engine::Entity* sparkle = effectTemplate(0.1f);
    Item* first = makeItem("First", Type::Coin, {0, 0, 0});
    Item* second = makeItem("Second", Type::Coin, {0, 0, 0});
    first->effectHit = sparkle;
    second->effectHit = sparkle;
    first->ItemGet();
    engine::Entity* shown = player()->entity().findChild("Sparkle");
    ASSERT_NE(shown, nullptr);
    frames(20); // past its time: hidden and off the runner
    EXPECT_FALSE(shown->activeInHierarchy());
    EXPECT_EQ(player()->entity().findChild("Sparkle"), nullptr);
    // Counted after the first effect has retired: a fresh clone would raise the number by one, a
    // reused effect leaves it unchanged.
    const size_t live = world.liveEntityCount();
    second->ItemGet();
    EXPECT_EQ(world.liveEntityCount(), live) << "the retired effect is shown again, not cloned";
    EXPECT_EQ(player()->entity().findChild("Sparkle"), shown);
    EXPECT_TRUE(shown->activeInHierarchy());
}
