// Platform calls: the link rule, link recording and the before-open hook, quit and frame rate.
#include <gtest/gtest.h>

#include <string>

#include "engine/backend/headless/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "support/WorldFixture.h"

namespace {

// Checks which addresses count as safe links, first with a plain function over a table and then
// through a headless platform bound to a test world. An accepted link runs the registered hook and
// leaves one event in the world's log; a refused one is counted and leaves neither. Quit and frame
// rate are requests the platform stores, so the last test sets them and reads them back.
TEST(IsSafeLink, AcceptsOnlyWellFormedHttpAddresses) {
    // The prefix has 13 characters, so this holds 2035 and the two joined reach 2048, the longest
    // address accepted.
    const std::string longPath(2048 - std::string("https://a.io/").size(), 'x');
    struct Case {
        std::string url;
        bool safe;
    };
    // The case with an embedded NUL passes its length, 20 characters of address plus the NUL and
    // the x. Without it the string would end at the NUL and the bad tail would never be tested.
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.example.lanerunner", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/Privacy%20Policy#top", true},
        {"https://example.com:8443/a/b?c=d&e=f", true},
        {"https://[2001:db8::1]/x", true},
        {"https://a.io/" + longPath, true},        // exactly 2048 characters
        {"https://a.io/" + longPath + "y", false}, // 2049
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript://example.com/%0aalert(1)", false},
        {"ftp://example.com/", false},
        {"market://details?id=x", false},
        {"https://example.com/a page", false},
        {" https://example.com/", false},
        {"https://example.com/\tx", false},
        {"https://example.com/\nx", false},
        {std::string("https://example.com/\0x", 22), false},
        {"https://example.com/\x7f", false},
        {"https://ex\xc3\xa4mple.com/", false}, // not ASCII
        {"https://example.com/\"quoted\"", false},
        {"https://example.com/a|b", false},
        {"https://example.com/%zz", false},
        {"https://example.com/100%", false},
        {"https://", false},
        {"https:///path", false},
        {"https://user:pw@example.com/", false},
        {"https://example.com:/", false},
        {"https://example.com:123456/", false},
        {"https://.example.com/", false},
        {"https:example.com", false},
        {"https:\\\\example.com", false},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::isSafeLink(c.url), c.safe) << "[" << c.url << "]";
}

class PlatformTest : public lrtest::WorldFixture {
protected:
    PlatformTest() : platform(world) {}
    engine::HeadlessPlatform platform;
};

TEST_F(PlatformTest, OpensSafeLinksAfterTheHookAndRefusesTheRest) {
    ASSERT_EQ(world.service<engine::Platform>(), &platform);
    std::vector<std::string> order;
    platform.setBeforeOpenLink([&] { order.push_back("pause"); });
    // Empties the log so that the count of one below covers just the openURL calls.
    world.events().clear();
    EXPECT_TRUE(platform.openURL("https://example.com/privacy"));
    engine::setDiagQuiet(true);
    EXPECT_FALSE(platform.openURL("file:///etc/hosts"));
    EXPECT_FALSE(platform.openURL("https://example.com/a b"));
    engine::setDiagQuiet(false);
    ASSERT_EQ(world.events().events().size(), 1u);
    EXPECT_EQ(world.events().events()[0], "link https://example.com/privacy");
    EXPECT_EQ(order.size(), 1u); // no pause for a refused link
    EXPECT_EQ(platform.linksOpened(), 1);
    EXPECT_EQ(platform.linksRefused(), 2);
}

TEST_F(PlatformTest, QuitAndFrameRateAreRequestsTheRunnerReads) {
    EXPECT_FALSE(platform.quitRequested());
    platform.requestQuit();
    EXPECT_TRUE(platform.quitRequested());
    // Zero is what the platform reports before a rate has been requested.
    EXPECT_EQ(platform.targetFrameRate(), 0);
    platform.setTargetFrameRate(30);
    EXPECT_EQ(platform.targetFrameRate(), 30);
}

} // namespace
