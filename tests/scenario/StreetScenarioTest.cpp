// The run scene headless on the real content: ten minutes of an endless run keep the pools and the
// floor ring consistent every frame, and a fast runner at a low frame rate never leaves the street.
// The trace is read through a pipe while the game runs, so no large file is written.
#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/RunExe.h"

using nlohmann::json;

namespace {

// Runs the game with its trace going into a named pipe and hands every trace line to `onFrame`.
// Returns the exit code; stops reading (the game still ends by --frames) once onFrame returns false.
int runStreaming(const std::string& args, const std::function<bool(const json&)>& onFrame, std::string& err) {
    const std::string fifo = lrtest::tempPath("trace.fifo");
    const std::string errFile = lrtest::tempPath("err.txt");
    ::unlink(fifo.c_str());
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        err = "cannot make a pipe";
        return -1;
    }
    int code = -1;
    std::thread game([&] {
        const std::string cmd =
            std::string("'") + LR_EXE + "' " + args + " --trace '" + fifo + "' >/dev/null 2>'" + errFile + "'";
        const int status = std::system(cmd.c_str());
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // If the game ended before opening the pipe, open it once so the reader sees its end.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    {
        std::ifstream in(fifo);
        bool reading = true;
        for (std::string line; std::getline(in, line);) {
            if (!reading || line.empty()) continue;
            reading = onFrame(json::parse(line));
        }
    }
    game.join();
    err = lrtest::slurp(errFile);
    ::unlink(fifo.c_str());
    return code;
}

std::string common(const std::string& extra) {
    return "--headless --scene gameplay --level 1 --seed 11 --settings '" + lrtest::tempPath("settings.txt") +
           "' --trace-types PatternSystem,Controller,GameAttribute --trace-entities 'Floor[*' "
           // The level countdown and the lives counter would end the level long before ten minutes.
           "--set timer.timeremaining=100000 --set Item.lifecount=1000000 " +
           extra;
}

float zOf(const json& frame, const std::string& entity) {
    const json& e = frame["entities"][entity];
    return e["position"][2].get<float>();
}

// The world z of each queue entry's floor, in queue order.
std::vector<float> queueZ(const json& frame, const json& ps) {
    std::vector<float> z;
    for (const json& q : ps["queneFloor"]) z.push_back(zOf(frame, q["floorObj"].get<std::string>()));
    return z;
}

} // namespace

TEST(StreetScenario, TenMinutesOfRunningKeepPoolsAndFloorsConsistent) {
    // Ten minutes of running after about ten seconds of loading; two minutes in a sanitizer
    // build (LR_SANITIZED, set by scripts/test-sanitize.sh), which runs many times slower.
    const int running = std::getenv("LR_SANITIZED") ? 7200 : 36000;
    const int frames = running + 600;
    std::vector<std::string> items, buildings, floors;
    int checked = 0, failures = 0;
    float lastDistance = 0;
    auto fail = [&](int frame, const std::string& what) {
        if (failures++ < 10) ADD_FAILURE() << "frame " << frame << ": " << what;
        return failures < 10;
    };
    std::string err;
    const int code = runStreaming(
        common("--frames " + std::to_string(frames) + " --set GameAttribute.ageless=true"),
        [&](const json& f) {
            const int frame = f["frame"].get<int>();
            const json& comps = f["components"];
            if (!comps.contains("PatternSystem")) return fail(frame, "no PatternSystem in the trace");
            const json& ps = comps["PatternSystem"];
            if (!ps["loadingComplete"].get<bool>()) return true;
            if (items.empty()) {
                items = ps["item_Obj"].get<std::vector<std::string>>();
                buildings = ps["building_Obj"].get<std::vector<std::string>>();
                floors = ps["floor_Obj"].get<std::vector<std::string>>();
            }
            // No clone is made or destroyed after loading.
            if (ps["item_Obj"] != json(items) || ps["building_Obj"] != json(buildings) ||
                ps["floor_Obj"] != json(floors))
                return fail(frame, "the pools changed");
            const json& queue = ps["queneFloor"];
            const bool refilling = queue.size() == 3;
            if (queue.size() != 4 && !refilling) return fail(frame, "queue of " + std::to_string(queue.size()));
            // Every item is in its free list or on exactly one floor (a floor being refilled is out of
            // the queue for two frames, so its items are then listed nowhere).
            std::map<std::string, int> seen;
            for (const json& type : ps["item_Type_Script"])
                for (const json& name : type["itemList"]) ++seen[name.get<std::string>()];
            for (const json& q : queue)
                for (const json& name : q["getItem"]) ++seen[name.get<std::string>()];
            for (const std::string& name : items) {
                const int n = seen.count(name) ? seen[name] : 0;
                if (n > 1 || (n == 0 && !refilling))
                    return fail(frame, name + " listed " + std::to_string(n) + " times");
            }
            std::map<std::string, int> placed;
            for (const json& q : queue)
                for (const json& name : q["getBuilding"])
                    if (++placed[name.get<std::string>()] > 1)
                        return fail(frame, name.get<std::string>() + " on two floors");
            // The floors stand 32 apart in queue order, the last one a floor length behind posFloorLast.
            const std::vector<float> z = queueZ(f, ps);
            for (size_t i = 1; i < z.size(); ++i)
                if (std::fabs(z[i] - z[i - 1] - 32) > 1e-3f) return fail(frame, "floors not 32 apart");
            if (!refilling && std::fabs(z.back() - (ps["posFloorLast"][2].get<float>() - 32)) > 1e-3f)
                return fail(frame, "last floor not behind posFloorLast");
            if (comps.contains("GameAttribute")) lastDistance = comps["GameAttribute"]["distance"].get<float>();
            ++checked;
            return true;
        },
        err);
    EXPECT_EQ(code, 0) << err;
    EXPECT_GT(checked, running);
    // Ten minutes at 9 to 20 units a second.
    EXPECT_GT(lastDistance, 5000.0f * float(running) / 36000.0f);
    EXPECT_FALSE(items.empty());
}

TEST(StreetScenario, AFastRunnerAtThirtyFramesAlwaysHasGroundUnderIt) {
    const int frames = 5400; // three minutes at 30 frames a second
    int checked = 0, failures = 0;
    float lastZ = 0;
    auto fail = [&](int frame, const std::string& what) {
        if (failures++ < 10) ADD_FAILURE() << "frame " << frame << ": " << what;
        return failures < 10;
    };
    std::string err;
    const int code = runStreaming(
        common("--dt 0.0333 --frames " + std::to_string(frames) +
               " --set GameAttribute.ageless=true --set GameAttribute.speed=20 --set GameAttribute.starterSpeed=20 "
               "--set GameController.speedAdd=0"),
        [&](const json& f) {
            const int frame = f["frame"].get<int>();
            const json& comps = f["components"];
            if (!comps.contains("Controller") || !comps.contains("PatternSystem")) return true;
            const json& ps = comps["PatternSystem"];
            const float rz = comps["Controller"]["position"][2].get<float>();
            const float ry = comps["Controller"]["position"][1].get<float>();
            if (comps.contains("GameAttribute") && comps["GameAttribute"]["speed"].get<float>() < 19.99f)
                return fail(frame, "speed not held at 20");
            // The start platform covers z -30..32; the floors cover their queue's span without gaps.
            const std::vector<float> z = queueZ(f, ps);
            bool covered = rz >= -30 && rz <= 32;
            for (float fz : z) covered = covered || (rz >= fz && rz <= fz + 32);
            if (!covered) return fail(frame, "no floor under the runner at z " + std::to_string(rz));
            if (ry < -0.05f) return fail(frame, "the runner sank to y " + std::to_string(ry));
            lastZ = rz;
            ++checked;
            return true;
        },
        err);
    EXPECT_EQ(code, 0) << err;
    EXPECT_GT(checked, 4000);
    // About three minutes at speed 20.
    EXPECT_GT(lastZ, 3000.0f);
}
