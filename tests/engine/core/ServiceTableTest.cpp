// Services are kept per world and per type: set, replaced, cleared, and absent ones read null.
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace engine;

namespace {
// Stores pointers to local objects in two worlds and reads them back by type, comparing addresses
// to show that a lookup returns the very object that was set. Each world is given a different
// type, so an entry shared between worlds or types would show up as non-null.
struct ServiceA {
    int v = 1;
};
struct ServiceB {
    int v = 2;
};
struct NeverSet {};
} // namespace

TEST(ServiceTable, PerWorldPerTypeReplaceAndClear) {
    World w1, w2;
    ServiceA a1, a2;
    ServiceB b;
    EXPECT_EQ(w1.service<ServiceA>(), nullptr);
    w1.setService<ServiceA>(&a1);
    w2.setService<ServiceB>(&b);
    EXPECT_EQ(w1.service<ServiceA>(), &a1);
    EXPECT_EQ(w1.service<ServiceB>(), nullptr) << "another world's service";
    EXPECT_EQ(w2.service<ServiceA>(), nullptr);
    EXPECT_EQ(w2.service<ServiceB>(), &b);
    EXPECT_EQ(w1.service<NeverSet>(), nullptr);
    w1.setService<ServiceA>(&a2);
    EXPECT_EQ(w1.service<ServiceA>(), &a2) << "replaced";
    w1.setService<ServiceA>(nullptr);
    EXPECT_EQ(w1.service<ServiceA>(), nullptr) << "cleared";
    EXPECT_EQ(w2.service<ServiceB>()->v, 2);
}
