// Every game test starts and ends with the game's statics as a fresh process has them
// (game::resetStatics), whatever its fixture sets: no test sees the objects of the one before.
#include <gtest/gtest.h>

#include "game/GameStatics.h"

namespace {

class ResetStatics : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { game::resetStatics(); }
    void OnTestEnd(const ::testing::TestInfo&) override { game::resetStatics(); }
};

// Registered before main runs the tests; gtest owns the listener.
const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetStatics);
    return true;
}();

} // namespace
