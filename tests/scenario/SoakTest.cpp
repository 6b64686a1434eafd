// Soak: the real game runs a level of each speed band headless under random but legal input (lane
// changes, jumps, rolls, swipes, pauses and resumes, in-run and level restarts) and every frame
// is checked: each item and building is in its pool or on one floor, the floors stand 32 apart
// in queue order, no entity is gained or lost after loading, no position is NaN or infinite, the
// speed stays within [starting speed, 20] outside a sprint, and memory does not grow.
// CI runs a few thousand frames per band; scripts/soak.sh sets LR_SOAK_FRAMES for the long run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/soak/TraceStream.h"

using nlohmann::json;

namespace {

using soak::kSanitized;

long envLong(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// Loading the run scene takes about 400 frames; input starts after it.
constexpr int kFirstInput = 600;
constexpr float kTopSpeed = 20;
constexpr float kParkedZ = -100; // where pooled clones wait (PatternSystem.posStart)

// Random but legal input: one action every quarter to one and a quarter seconds, a pause now and
// then, a restart every few minutes (alternately the in-run restart and the level restart).
std::string makeInput(long frames, uint32_t seed) {
    std::mt19937 rng(seed);
    auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::string s = "# generated soak input\n";
    auto line = [&](long f, const std::string& what) { s += std::to_string(f) + " " + what + "\n"; };
    // A long run restarts the level early, so the memory it settles at includes a reload.
    long nextPause = kFirstInput + uni(1200, 4800);
    long nextRestart = frames >= 40000 ? frames / 20 : kFirstInput + uni(12000, 30000);
    bool hudRestart = frames < 40000;
    long nextSummary = kFirstInput;
    for (long f = kFirstInput; f < frames - 400;) {
        // The in-run restart clears the no-damage switch, so the runner can die until the next
        // level restart; the summary's restart button, tried every two seconds, brings it back.
        if (f >= nextSummary) {
            line(f, "click SumRestart"); // acts only on the summary after a death
            nextSummary = f + 120;
        }
        if (f >= nextRestart) {
            // Out of the summary first, then pause: both restart buttons are on the pause screens.
            line(f, "click SumRestart");
            f += 30;
            if (hudRestart) {
                line(f, "click HudPause");
                line(f + uni(20, 90), "click HudRestart");
            } else {
                line(f, "click PauseButton");
                line(f + uni(20, 90), "click PauseRestartButton");
            }
            hudRestart = !hudRestart;
            f += 100 + (hudRestart ? 600 : 0); // a level restart loads again
            nextRestart = f + uni(12000, 30000);
            continue;
        }
        if (f >= nextPause) {
            const bool hud = uni(0, 1) == 0;
            line(f, hud ? "click HudPause" : "click PauseButton");
            f += uni(10, 300);
            line(f, hud ? "click HudResume" : "click ResumeButton");
            f += 5;
            nextPause = f + uni(1200, 4800);
            continue;
        }
        const int r = uni(0, 99);
        if (r < 40) {
            const char* k = uni(0, 1) ? "a" : "d"; // lane change
            line(f, std::string("key down ") + k);
            line(f + uni(1, 4), std::string("key up ") + k);
        } else if (r < 62) {
            line(f, "key down w"); // jump; a second one soon after is the double jump
            line(f + 2, "key up w");
            if (uni(0, 3) == 0) {
                line(f + 12, "key down w");
                line(f + 14, "key up w");
            }
        } else if (r < 82) {
            line(f, "key down s"); // roll, or a quick descent in the air
            line(f + 2, "key up s");
        } else {
            // A swipe in a random direction across the middle of the screen.
            const int dx = uni(0, 1) ? uni(60, 300) * (uni(0, 1) ? 1 : -1) : uni(-10, 10);
            const int dy = std::abs(dx) < 20 ? uni(60, 300) * (uni(0, 1) ? 1 : -1) : uni(-10, 10);
            line(f, "pointer down 640 360");
            line(f + 1, "pointer move " + std::to_string(640 + dx / 2) + " " + std::to_string(360 + dy / 2));
            line(f + 2, "pointer move " + std::to_string(640 + dx) + " " + std::to_string(360 + dy));
            line(f + 3, "pointer up");
        }
        f += uni(15, 75);
    }
    return s;
}

bool finite3(const json& v) {
    if (!v.is_array() || v.size() != 3) return false;
    for (const json& x : v)
        if (!x.is_number() || !std::isfinite(x.get<double>())) return false;
    return true;
}

bool finiteNumber(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// A component type's trace entry: one object, a list of them, or absent.
std::vector<const json*> entries(const json& comps, const char* type) {
    std::vector<const json*> out;
    auto it = comps.find(type);
    if (it == comps.end()) return out;
    if (it->is_array())
        for (const json& e : *it) out.push_back(&e);
    else
        out.push_back(&*it);
    return out;
}

struct Figures {
    long framesChecked = 0, framesPaused = 0, loads = 0, restarts = 0, deaths = 0;
    long laneChanges = 0, jumps = 0, rolls = 0, sprints = 0, clicks = 0;
    float maxSpeedOutsideSprint = 0, totalDistance = 0;
    double gameSeconds = 0;
    int baseEntities = -1, maxExtraEntities = 0;
    long rssAfterLoadKb = -1, rssSettledKb = -1, rssLastKb = -1, rssPeakKb = -1;
    std::vector<long> rssByTenth = std::vector<long>(10, -1); // first sample in each tenth of the run
};

class SoakChecker {
public:
    explicit SoakChecker(long frames) : m_frames(frames), m_sampleEvery(std::clamp(frames / 40, 60L, 600L)) {}

    bool onFrame(const json& f, pid_t pid) {
        const long frame = f["frame"].get<long>();
        for (const json& e : f["events"]) {
            const std::string ev = e.get<std::string>();
            if (ev == "scene gameplay") {
                ++fig.loads;
                m_loaded = false; // a level restart: loading again
            }
            if (ev.rfind("click ", 0) == 0) ++fig.clicks;
        }
        if (f["scene"] != "gameplay") return fail(frame, "left the level for " + f["scene"].get<std::string>()), true;
        const json& comps = f["components"];
        const auto psList = entries(comps, "PatternSystem");
        if (psList.size() != 1)
            return fail(frame, "expected one PatternSystem, found " + std::to_string(psList.size())), true;
        const json& ps = *psList[0];
        const auto players = entries(comps, "Controller");
        const auto runs = entries(comps, "GameAttribute");
        if (!ps["loadingComplete"].get<bool>() || players.empty()) return true; // loading
        if (players.size() != 1 || runs.size() != 1) return fail(frame, "expected one runner and one run state"), true;
        const json& player = *players[0];
        const json& run = *runs[0];
        const float timeScale = f["timeScale"].get<float>();
        if (timeScale == 0) ++fig.framesPaused;
        fig.gameSeconds += f["dt"].get<double>();
        ++fig.framesChecked;

        // Each check stops at its first fault in a frame; a failing run still plays to the end, so
        // its figures cover the whole soak.
        checkPools(frame, f, ps);
        checkPositions(frame, f, comps);
        checkEntities(frame, f, comps);
        checkSpeed(frame, player, run);
        countActions(player, run);

        // Memory, sampled every ten seconds of frames (more often in a short run) once loaded.
        if (frame % m_sampleEvery == 0) {
            const long kb = soak::residentKb(pid);
            if (kb <= 0) return true; // the game has just ended
            if (fig.rssAfterLoadKb < 0) fig.rssAfterLoadKb = kb;
            // Settled: a tenth into the run, after the first level restart of a long one.
            if (fig.rssSettledKb < 0 && frame >= m_frames / 10) fig.rssSettledKb = kb;
            fig.rssLastKb = kb;
            const size_t tenth = size_t(frame * 10 / std::max(m_frames, 1L));
            if (tenth < fig.rssByTenth.size() && fig.rssByTenth[tenth] < 0) fig.rssByTenth[tenth] = kb;
            fig.rssPeakKb = std::max(fig.rssPeakKb, kb);
        }
        return true;
    }

    Figures fig;
    std::vector<std::string> failures; // the first few
    long failureCount = 0;

private:
    bool fail(long frame, const std::string& what) {
        ++failureCount;
        if (failures.size() < 20) failures.push_back("frame " + std::to_string(frame) + ": " + what);
        return false;
    }

    bool checkPools(long frame, const json& f, const json& ps) {
        const auto items = ps["item_Obj"].get<std::vector<std::string>>();
        const auto buildings = ps["building_Obj"].get<std::vector<std::string>>();
        const auto floors = ps["floor_Obj"].get<std::vector<std::string>>();
        if (!m_loaded) {
            // The pools are made while loading; each load of the level makes the same ones.
            if (m_items.empty()) {
                m_items = items;
                m_buildings = buildings;
                m_floors = floors;
            } else if (items != m_items || buildings != m_buildings || floors != m_floors) {
                return fail(frame, "a reload made different pools");
            }
        } else if (items != m_items || buildings != m_buildings || floors != m_floors) {
            return fail(frame, "the pools changed after loading");
        }
        const json& queue = ps["queneFloor"];
        // A floor being refilled is out of the queue for a moment, its clones then listed nowhere.
        const bool refilling = queue.size() == floors.size() - 1;
        if (queue.size() != floors.size() && !refilling)
            return fail(frame, "queue of " + std::to_string(queue.size()) + " floors");

        m_seen.clear();
        for (const json& type : ps["item_Type_Script"])
            for (const json& name : type["itemList"]) m_seen[name.get<std::string>()] += 1;
        for (const json& q : queue)
            for (const json& name : q["getItem"]) m_seen[name.get<std::string>()] += 16;
        const json& ents = f["entities"];
        for (const std::string& name : items) {
            const auto it = m_seen.find(name);
            const int n = it == m_seen.end() ? 0 : it->second;
            const int pools = n % 16, onFloors = n / 16;
            if (pools + onFloors > 1 || (pools + onFloors == 0 && !refilling))
                return fail(frame, name + ": in " + std::to_string(pools) + " pools and on " +
                                       std::to_string(onFloors) + " floors");
            // Items waiting in a pool are parked.
            if (pools == 1) {
                const auto e = ents.find(name);
                if (e == ents.end() || !e->is_object()) return fail(frame, name + ": not in the trace once");
                if ((*e)["position"][2] != kParkedZ) return fail(frame, name + " is in its pool but not parked");
            }
        }
        m_seen.clear();
        for (const json& q : queue)
            for (const json& name : q["getBuilding"]) m_seen[name.get<std::string>()] += 1;
        for (const json* b : entries(f["components"], "Building")) {
            const std::string name = (*b)["entity"].get<std::string>();
            const auto it = m_seen.find(name);
            const int onFloors = it == m_seen.end() ? 0 : it->second;
            const bool active = (*b)["buildingActive"].get<bool>();
            if (onFloors > 1) return fail(frame, name + " on " + std::to_string(onFloors) + " floors");
            // Placed buildings are on a floor; the rest wait in the pool, parked.
            if (!refilling && active != (onFloors == 1))
                return fail(frame, name + (active ? " placed but on no floor" : " on a floor but not placed"));
            if (!active && (*b)["position"][2] != kParkedZ) return fail(frame, name + " is in the pool but not parked");
        }
        // Floors: 32 apart in queue order, the last a floor length behind posFloorLast. After a
        // track reset the four are placed again one a frame, posFloorLast held at the first
        // position until the last is down; those frames are skipped.
        const float last = ps["posFloorLast"][2].get<float>();
        if (last <= 32 + 1e-3f) return true;
        float prev = 0;
        for (size_t i = 0; i < queue.size(); ++i) {
            const json& e = f["entities"][queue[i]["floorObj"].get<std::string>()];
            if (!e.is_object() || !finite3(e["position"])) return fail(frame, "floor without a position");
            const float z = e["position"][2].get<float>();
            if (i > 0 && std::fabs(z - prev - 32) > 1e-3f)
                return fail(frame, "floors " + std::to_string(i - 1) + " and " + std::to_string(i) + " are " +
                                       std::to_string(z - prev) + " apart");
            prev = z;
        }
        if (!refilling && !queue.empty() && std::fabs(prev - (last - 32)) > 1e-3f)
            return fail(frame,
                        "the last floor is at " + std::to_string(prev) + ", posFloorLast at " + std::to_string(last));
        return true;
    }

    bool checkPositions(long frame, const json& f, const json& comps) {
        for (auto it = comps.begin(); it != comps.end(); ++it)
            for (const json* c : entries(comps, it.key().c_str()))
                if (!finite3((*c)["position"]))
                    return fail(frame, it.key() + " on " + (*c)["entity"].dump() + ": position not finite");
        for (auto it = f["entities"].begin(); it != f["entities"].end(); ++it)
            if (!finite3((*it)["position"])) return fail(frame, it.key() + ": position not finite");
        for (const json* p : entries(comps, "Controller"))
            if (!finite3((*p)["moveDir"]) || !finiteNumber((*p)["speedMove"]))
                return fail(frame, "runner motion not finite");
        return true;
    }

    bool checkEntities(long frame, const json& f, const json& comps) {
        const int count = f["entityCount"].get<int>();
        const int effects = int(entries(comps, "DestroyEffect").size());
        if (!m_loaded) {
            // The first quiet frame after a load fixes the count; every load must give the same.
            if (effects > 0) return true;
            if (fig.baseEntities >= 0 && count != fig.baseEntities)
                return fail(frame, "a reload left " + std::to_string(count) + " entities, the first load " +
                                       std::to_string(fig.baseEntities));
            fig.baseEntities = count;
            m_loaded = true;
            return true;
        }
        // Pickup effects are short-lived clones (a few entities each); with none alive the count
        // must be exactly the loaded one.
        const int extra = count - fig.baseEntities;
        fig.maxExtraEntities = std::max(fig.maxExtraEntities, extra);
        if (extra < 0 || (effects == 0 && extra != 0) || extra > 8 * effects)
            return fail(frame, std::to_string(count) + " live entities with " + std::to_string(effects) +
                                   " effects; loaded with " + std::to_string(fig.baseEntities));
        return true;
    }

    bool checkSpeed(long frame, const json& player, const json& run) {
        const float speed = run["speed"].get<float>();
        const float starter = run["starterSpeed"].get<float>();
        if (!finiteNumber(run["speed"]) || !finiteNumber(run["distance"])) return fail(frame, "run values not finite");
        const bool sprint = player["timeSprint"].get<float>() > 0;
        // A sprint ends at starting speed + speedAdd x (steps + 1), deliberately uncapped: late in
        // a run that is above 20 until the director's next speed step caps it. Only that
        // excursion may pass the top speed.
        // The end speed lands in the frame after the one whose trace first shows the timer out.
        m_framesSinceSprint = sprint ? 0 : m_framesSinceSprint + 1;
        if (m_framesSinceSprint <= 2 && speed > kTopSpeed) m_sprintOvershoot = true;
        if (speed <= kTopSpeed + 1e-4f) m_sprintOvershoot = false;
        if (!sprint && run["isPlaying"].get<bool>()) {
            if (!m_sprintOvershoot) fig.maxSpeedOutsideSprint = std::max(fig.maxSpeedOutsideSprint, speed);
            if (speed < starter - 1e-4f || (speed > kTopSpeed + 1e-4f && !m_sprintOvershoot))
                return fail(frame, "speed " + std::to_string(speed) + " outside [" + std::to_string(starter) +
                                       ", 20] with no sprint running");
        }
        return true;
    }

    void countActions(const json& player, const json& run) {
        const std::string lane = player["positionStand"].get<std::string>();
        const bool roll = player["isRoll"].get<bool>();
        const bool sprint = player["timeSprint"].get<float>() > 0;
        const float y = player["position"][1].get<float>();
        const float distance = run["distance"].get<float>();
        const bool playing = run["isPlaying"].get<bool>();
        if (m_havePrev) {
            fig.laneChanges += lane != m_lane;
            fig.rolls += roll && !m_roll;
            fig.sprints += sprint && !m_sprint;
            fig.jumps += y > 0.6f && m_y <= 0.6f;
            fig.deaths += !playing && m_playing;
            if (distance < m_distance - 1) {
                ++fig.restarts;
                fig.totalDistance += m_distance;
            }
        }
        m_havePrev = true;
        m_lane = lane;
        m_roll = roll;
        m_sprint = sprint;
        m_y = y;
        m_playing = playing;
        m_distance = distance;
    }

public:
    float lastDistance() const { return m_distance; }

private:
    long m_frames;
    long m_sampleEvery;
    bool m_loaded = false;
    bool m_sprintOvershoot = false;
    long m_framesSinceSprint = 1000;
    std::vector<std::string> m_items, m_buildings, m_floors;
    std::unordered_map<std::string, int> m_seen;
    bool m_havePrev = false, m_roll = false, m_sprint = false, m_playing = true;
    std::string m_lane;
    float m_y = 0, m_distance = 0;
};

class Soak : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(Soak, RandomPlayKeepsPoolsFloorsEntitiesSpeedAndMemoryInBounds) {
    const int level = GetParam();
    const long frames = envLong("LR_SOAK_FRAMES", 3600);
    const uint32_t seed = uint32_t(envLong("LR_SOAK_SEED", 7) * 1000 + level);
    const std::string dir = soak::scratchDir("soak" + std::to_string(level));
    const std::string input = dir + "/input.txt";
    std::ofstream(input) << makeInput(frames, seed);
    const std::string heapLog = dir + "/heap.txt";
    ::setenv("LANERUNNER_HEAP_LOG", heapLog.c_str(), 1);

    SoakChecker checker(frames);
    // clang-format off
    const auto result = soak::streamTrace(
        LR_EXE,
        {"--headless", "--level", std::to_string(level), "--frames", std::to_string(frames), "--seed",
         std::to_string(seed), "--settings", dir + "/settings.txt", "--input", input, "--trace-types",
         "PatternSystem,Controller,GameAttribute,Building,DestroyEffect,CameraFollow", "--trace-entities",
         "Floor[*,Item[*", "--set", "GameAttribute.ageless=true", "--set", "Item.lifecount=1000000", "--set",
         "timer.timeremaining=1000000"},
        [&](const json& f, pid_t pid) { return checker.onFrame(f, pid); }, dir);
    // clang-format on
    ::unsetenv("LANERUNNER_HEAP_LOG");
    // The game's own heap in use by frame, from its heap log.
    std::vector<std::pair<long, long>> heap;
    {
        std::ifstream in(heapLog);
        long f, bytes;
        while (in >> f >> bytes) heap.emplace_back(f, bytes);
    }
    std::filesystem::remove_all(dir);

    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    for (const auto& failure : checker.failures) ADD_FAILURE() << "level " << level << ", " << failure;
    if (checker.failureCount > 0)
        std::printf("level %d: %ld failed checks in all (the first %zu above)\n", level, checker.failureCount,
                    checker.failures.size());
    const Figures& g = checker.fig;
    std::printf("level %d: %ld frames (%ld checked, %.0f s of game time, %ld paused), %ld loads, %ld restarts, "
                "%ld deaths\n",
                level, result.frames, g.framesChecked, g.gameSeconds, g.framesPaused, g.loads, g.restarts, g.deaths);
    std::printf("level %d: %ld lane changes, %ld jumps, %ld rolls, %ld sprints, %ld clicks, distance %.0f, "
                "top speed outside a sprint %.2f\n",
                level, g.laneChanges, g.jumps, g.rolls, g.sprints, g.clicks, g.totalDistance + checker.lastDistance(),
                g.maxSpeedOutsideSprint);
    std::printf("level %d: %d live entities after loading (at most %d more with pickup effects); resident memory "
                "%ld KiB after loading, %ld KiB settled, %ld KiB at the end, peak %ld KiB\n",
                level, g.baseEntities, g.maxExtraEntities, g.rssAfterLoadKb, g.rssSettledKb, g.rssLastKb, g.rssPeakKb);

    std::string timeline;
    for (long kb : g.rssByTenth) timeline += " " + std::to_string(kb);
    std::printf("level %d: resident memory by tenth of the run (KiB):%s\n", level, timeline.c_str());

    EXPECT_EQ(result.frames, frames);
    // The long run asks for a minimum of checked game time (paused and loading frames do not count).
    EXPECT_GE(g.gameSeconds, double(envLong("LR_SOAK_MIN_SECONDS", 0)));
    EXPECT_GT(g.framesChecked, frames * 8 / 10); // loading (again after each level restart) is not checked
    // The input reached the runner: it changed lanes, jumped and rolled.
    EXPECT_GT(g.laneChanges, 0);
    EXPECT_GT(g.jumps, 0);
    EXPECT_GT(g.rolls, 0);
    EXPECT_GT(g.rssLastKb, 0) << "no memory figures";
    // Under an emulator (the aarch64 suites run in qemu) resident memory is mostly the emulator's
    // own: its translated-code cache grows as new game code first runs. The game's heap is the
    // figure there.
    const bool emulated = std::getenv("LR_UNDER_EMULATOR") != nullptr;
    if (!kSanitized && !emulated && g.rssSettledKb > 0) {
        // Not growing: the end within 2 MiB of the settled size (a leaked clone per floor would
        // be tens of megabytes over an hour).
        EXPECT_LE(g.rssLastKb - g.rssSettledKb, 2048) << "resident memory grew";
    }
    ASSERT_FALSE(heap.empty()) << "no heap figures";
    long settled = -1;
    for (const auto& [f, bytes] : heap)
        if (settled < 0 && f >= frames / 10) settled = bytes;
    std::printf("level %d: heap in use %ld bytes after a tenth of the run, %ld at the end\n", level, settled,
                heap.back().second);
    if (settled > 0) {
        EXPECT_LE(heap.back().second - settled, 2L << 20) << "the game's heap grew";
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, Soak, ::testing::Values(1, 25, 35),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });
