// The autopilot: looks at the street as the camera shows it, remembers what it saw for the reaction
// time, plans a way through the obstacle rows ahead and presses the player's keys.
//
// The plan is a small search over the rows of obstacles in view: for each row and lane the
// cheapest way there (lane changes, a jump over a low barrier, a roll under a bar, a double jump
// over a block while the power-up lasts), with the runner's own timings: one command per
// commandGap, a jump's flight from the controller's jump speed and gravity, a roll's length, a
// lane change settled about 0.2 s after the key. Coins and power-ups on the way make a path a
// little cheaper; a contact makes it very dear.
#include "game/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/physics/BoxTrigger.h"
#include "engine/physics/SphereTrigger.h"
#include "engine/render/Camera.h"
#include "game/items/Item.h"
#include "game/items/ItemKinds.h"
#include "game/levels/timer.h"
#include "game/player/Controller.h"
#include "game/run/GameAttribute.h"
#include "game/track/PatternSystem.h"

namespace game {

namespace {

constexpr double kContact = 1000; // cost of a path through an obstacle
constexpr double kRollS = 0.85;   // the roll protects this long after the key
constexpr double kRunner = 0.4;   // the runner's half length, with a little margin
constexpr double kPass = 0.65;    // units before and after a row's centre the runner must be clear
// A lane change is clear of the lane it leaves this long after its last key (one lane, two lanes).
constexpr double kSettle[3] = {0, 0.2, 0.28};
constexpr double kDescentS = 0.12; // a quick descent reaches the ground in about this
constexpr double kViewSlack = 2.0; // degrees of margin inside the view's edges

enum Cell : uint8_t { Free, Low, Tall, Overhead };
enum Action : int { None = 0, Jump = 1, Roll = 2, DoubleJump = 3 };

int laneOf(float x) { return std::clamp(int(std::lround(x / Controller::kLaneWidth)) + 1, 0, 2); }

} // namespace

Autopilot::Autopilot(Settings s) : m_settings(s) {}

void Autopilot::look(engine::World& w, Snapshot& s) const {
    s.time = w.time().time;
    s.items.clear();
    Controller* c = Controller::instace.get();
    GameAttribute* run = GameAttribute::gameAttribute.get();
    PatternSystem* track = PatternSystem::instance.get();
    s.dead = c && run && run->life <= 0;
    s.running = c && run && track && track->loadingComplete && run->isPlaying && run->life > 0 && !run->pause &&
                w.time().timeScale > 0;
    if (!c) return;
    const glm::vec3 p = c->transform().position();
    s.z = p.z;
    s.x = p.x;
    s.y = p.y;
    s.speed = run ? run->speed : 0;
    s.gravity = c->gravity > 0 ? c->gravity : 30;
    s.jumpValue = c->jumpValue > 0 ? c->jumpValue : 10;
    // The HUD's badge shows the double jump's seconds.
    s.doubleJumpLeft = c->isDoubleJump ? c->timeJump : 0;
    s.sprintLeft = std::max(0.0f, c->timeSprint);

    engine::Entity* camEntity = w.findWithTag("MainCamera");
    engine::Camera* cam = camEntity ? camEntity->getComponent<engine::Camera>() : nullptr;
    if (!cam) return;
    const glm::vec3 eye = camEntity->transform().position();
    const glm::quat rot = camEntity->transform().rotation();
    const glm::vec3 fwd = rot * glm::vec3(0, 0, 1), up = rot * glm::vec3(0, 1, 0), right = rot * glm::vec3(1, 0, 0);
    const double halfV = glm::radians(double(cam->fieldOfView) / 2 - kViewSlack);
    const double tanV = std::tan(halfV), tanH = std::tan(std::atan(std::tan(halfV) * m_settings.aspect));
    const float far = std::min(cam->fogEnd, cam->farClip);

    for (engine::Component* comp : w.componentsOf(engine::componentTypeOf<Item>())) {
        if (!comp || comp->isDestroyed()) continue;
        Item* item = static_cast<Item*>(comp);
        engine::Entity& e = item->entity();
        if (!item->itemActive || !e.activeInHierarchy()) continue;
        const glm::vec3 q = item->transform().position();
        if (q.y < -50) continue; // collected and parked
        // Inside the view and short of the fog's end.
        const glm::vec3 d = q - eye;
        const double depth = glm::dot(d, fwd);
        if (depth < cam->nearClip || glm::length(d) > far) continue;
        if (std::fabs(glm::dot(d, right)) > depth * tanH) continue;
        // The item's middle: its base may dip below the view's lower edge close by.
        if (std::fabs(glm::dot(d + glm::vec3(0, 0.8f, 0), up)) > depth * tanV) continue;
        Seen seen{q.z, int8_t(laneOf(q.x)), Look::Coin};
        switch (itemKind(item->typeItem).role) {
        case ItemRole::Obstacle: {
            // Told apart by shape, as the view shows them (every obstacle, whatever its kind says):
            // low enough to jump, high enough to roll under, or neither.
            if (const engine::BoxTrigger* box = e.getComponent<engine::BoxTrigger>()) seen.halfDepth = box->size.z / 2;
            const ItemPass pass = passByShape(*item);
            seen.look = pass == ItemPass::Roll ? Look::Overhead : pass == ItemPass::Jump ? Look::Low : Look::Tall;
            break;
        }
        case ItemRole::Coin: {
            const engine::SphereTrigger* sphere = e.getComponent<engine::SphereTrigger>();
            seen.look = sphere && sphere->center.y > 1.6f ? Look::HighCoin : Look::Coin;
            break;
        }
        case ItemRole::PowerUp: seen.look = Look::PowerUp; break;
        default: continue;
        }
        s.items.push_back(seen);
    }
}

const Autopilot::Snapshot* Autopilot::delayed() const {
    if (m_history.empty()) return nullptr;
    const double now = m_history.back().time;
    const Snapshot* best = nullptr;
    for (const Snapshot& s : m_history)
        if (s.time <= now - m_settings.reaction + 1e-9) best = &s;
    return best;
}

namespace {

// Where the runner is now and when it reaches a point ahead: at the speed seen until a running
// sprint ends (the HUD shows its seconds), then at the speed from before the sprint.
struct Motion {
    double v1, v2; // speed until the sprint ends, and after
    double left;   // sprint seconds left from now (1e9: no sprint)
    double pz;     // where the runner is now
    Motion(double z, double speed, double sprintLeft, double cruise, double elapsed)
        : v1(std::max(1.0, speed)), v2(sprintLeft > 0 ? std::max(1.0, cruise) : v1),
          left(sprintLeft > 0 ? sprintLeft - elapsed : 1e9),
          pz(left >= 0 ? z + v1 * elapsed : z + v1 * (elapsed + left) - v2 * left) {}
    double timeTo(double z) const {
        const double dz = z - pz;
        if (left <= 0) return dz / v2;
        const double ds = v1 * left;
        return dz <= ds ? dz / v1 : left + (dz - ds) / v2;
    }
    // Seconds the runner takes to cover `reach` at time t.
    double passAt(double t, double reach) const { return reach / (t < left ? v1 : v2); }
};

// A row of obstacles ahead: where and when the runner meets it, and what lies in each lane.
struct Row {
    double z, t;
    Cell cell[3];
    double reach = kPass; // units before and after z where the runner meets the row
};

// Obstacle rows ahead, nearest first (items within half a unit of each other share a row), and a
// last free row a little past them so the lane after them is chosen for its coins. The pick-ups
// ahead go to `pickups`.
std::vector<Row> rowsAhead(const std::vector<Autopilot::Seen>& items, const Motion& m,
                           std::vector<Autopilot::Seen>& pickups) {
    using Look = Autopilot::Look;
    std::vector<Autopilot::Seen> obstacles;
    for (const Autopilot::Seen& it : items) {
        if (it.z < m.pz - 1.2) continue;
        if (it.look == Look::Low || it.look == Look::Tall || it.look == Look::Overhead)
            obstacles.push_back(it);
        else
            pickups.push_back(it);
    }
    std::sort(obstacles.begin(), obstacles.end(),
              [](const Autopilot::Seen& a, const Autopilot::Seen& b) { return a.z < b.z; });
    std::vector<Row> rows;
    for (const Autopilot::Seen& o : obstacles) {
        if (rows.empty() || o.z - rows.back().z > 0.6) {
            if (rows.size() == 8) break;
            rows.push_back({o.z, m.timeTo(o.z), {Free, Free, Free}});
        }
        const Cell c = o.look == Look::Low ? Low : o.look == Look::Tall ? Tall : Overhead;
        rows.back().reach = std::max(rows.back().reach, double(o.halfDepth) + kRunner + std::fabs(o.z - rows.back().z));
        Cell& slot = rows.back().cell[size_t(o.lane)];
        slot = std::max(slot, c == Overhead && slot == Low ? Tall : c); // a barrier under a bar: no way
    }
    const double endZ = (rows.empty() ? m.pz : rows.back().z) + 20;
    rows.push_back({endZ, m.timeTo(endZ), {Free, Free, Free}});
    return rows;
}

// What pick-ups in a lane between two rows are worth to a path through them.
double pickupBonus(const std::vector<Autopilot::Seen>& pickups, int lane, double fromZ, double toZ) {
    using Look = Autopilot::Look;
    double bonus = 0;
    for (const Autopilot::Seen& it : pickups)
        if (it.lane == lane && it.z > fromZ && it.z <= toZ)
            bonus += it.look == Look::PowerUp ? 0.5 : it.look == Look::Coin ? 0.08 : 0.0;
    return bonus;
}

// The runner's timings for this plan, seconds.
struct Timing {
    double gap; // one command this often
    double ta;  // rise of a jump
    double ta2; // rise of the second jump
    double doubleJumpLeft;
};

// The first row's move of a path: what the plan will do next.
struct FirstMove {
    int lane = 1;
    int action = None;
    double laneAt = 1e9, actionAt = 1e9, descentAt = 1e9;
    bool required = false;
    double rowZ = 0;
};

// The cheapest known way to a lane at a row. Times are seconds from now.
struct PathState {
    bool valid = false;
    double cost = 0, lastCmd = 0, ground = 0, rollUntil = 0;
    FirstMove first;
};

// The path p (in lane a at the row before, clear of it at clearAt) carried on to lane b at row r:
// the lane keys, then the jump, roll or double jump the row asks for in lane b, each no sooner than
// the command gap allows. A row the timings cannot meet costs a contact.
PathState advance(const PathState& p, int a, int b, const Row& r, double clearAt, double pass, double bonus,
                  const Timing& tm, bool firstRow) {
    PathState n = p;
    const int k = std::abs(a - b);
    const double earliest = std::max({clearAt, p.lastCmd + tm.gap, 0.0});
    bool ok = true;
    double laneAt = 1e9, lastCmd = p.lastCmd;
    if (k > 0) {
        laneAt = earliest;
        lastCmd = laneAt + tm.gap * (k - 1);
        if (lastCmd + kSettle[k] > r.t - pass) ok = false;
        n.rollUntil = std::min(p.rollUntil, laneAt); // a lane change ends a roll
    }
    int action = None;
    double actionAt = 1e9, descentAt = 1e9;
    const Cell c = r.cell[b];
    if (c == Low) {
        action = Jump;
        // Already in the air over it from a jump pressed earlier.
        const double g0 = p.ground - 2 * tm.ta;
        const bool covered = p.ground > 0 && g0 + 0.1 <= r.t - pass && r.t + pass <= p.ground - 0.1;
        if (!covered) {
            const double want = r.t - tm.ta;
            double at = std::max({want, lastCmd + tm.gap, 0.0});
            if (at - want > 0.08) ok = false;
            if (p.ground > at) {
                // Still in the air from the last jump: drop early, then jump.
                const double qd = std::max({clearAt, lastCmd + tm.gap, 0.0});
                if (qd + std::max(tm.gap, kDescentS) > at) ok = false;
                descentAt = qd;
            }
            actionAt = at;
            n.ground = at + 2 * tm.ta;
            lastCmd = at;
            n.cost += 0.2;
        }
    } else if (c == Overhead) {
        action = Roll;
        const bool covered = k == 0 && p.rollUntil >= r.t + pass + 0.02 && p.rollUntil - kRollS < r.t - pass;
        if (!covered) {
            const double latest = r.t - pass - 0.05;
            const double at = std::max({latest - 0.1, lastCmd + tm.gap, 0.0});
            if (at > latest) ok = false;
            actionAt = at;
            n.rollUntil = at + kRollS;
            n.ground = std::min(p.ground, at + kDescentS);
            lastCmd = at;
            n.cost += 0.2;
        }
    } else if (c == Tall) {
        action = DoubleJump;
        const double want = r.t - tm.ta - tm.ta2;
        const double at = std::max({want, lastCmd + tm.gap, p.ground, 0.0});
        if (tm.doubleJumpLeft < r.t + 1.5 || at - want > 0.06) ok = false;
        actionAt = at;
        n.ground = at + 2 * tm.ta + 2 * tm.ta2;
        lastCmd = at + tm.ta;
        n.cost += 1.0;
    }
    n.lastCmd = lastCmd;
    n.cost += 0.05 * k - bonus + (ok ? 0 : kContact);
    if (firstRow) n.first = {b, action, laneAt, actionAt, descentAt, k > 0 && r.cell[a] != Free, r.z};
    return n;
}

} // namespace

Autopilot::Plan Autopilot::plan(const Snapshot& s, double now) const {
    const double ta = s.jumpValue / s.gravity;
    const Timing tm{m_settings.commandGap, ta, 1.15 * s.jumpValue / s.gravity, s.doubleJumpLeft};
    const Motion m(s.z, s.speed, s.sprintLeft, m_cruise, now - s.time);
    std::vector<Seen> pickups;
    const std::vector<Row> rows = rowsAhead(s.items, m, pickups);

    // Row by row, the cheapest way to each lane.
    PathState prev[3];
    prev[m_lane].valid = true;
    prev[m_lane].lastCmd = m_lastCommand - now;
    prev[m_lane].ground = m_airborneUntil - now;
    prev[m_lane].rollUntil = m_rollUntil - now;
    double prevZ = m.pz, prevT = -1e9, prevPass = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const double pass = m.passAt(r.t, r.reach);
        PathState next[3];
        for (int b = 0; b < 3; ++b) {
            const double bonus = pickupBonus(pickups, b, prevZ, r.z);
            for (int a = 0; a < 3; ++a) {
                if (!prev[a].valid) continue;
                PathState n = advance(prev[a], a, b, r, prevT + prevPass, pass, bonus, tm, i == 0);
                if (!next[b].valid || n.cost < next[b].cost) {
                    n.valid = true;
                    next[b] = n;
                }
            }
        }
        for (int b = 0; b < 3; ++b) prev[b] = next[b];
        prevZ = r.z;
        prevT = r.t;
        prevPass = pass;
    }

    Plan out;
    const PathState* best = nullptr;
    for (const PathState& st : prev)
        if (st.valid && (!best || st.cost < best->cost)) best = &st;
    if (best) {
        const FirstMove& f = best->first;
        out.valid = true;
        out.cost = best->cost;
        out.lane = f.lane;
        out.action = f.action;
        out.laneAt = f.laneAt;
        out.actionAt = f.actionAt;
        out.descentAt = f.descentAt;
        out.required = f.required;
        out.rowZ = f.rowZ;
        // A contact ahead that no path avoids: remembered for the report of forced contacts.
        out.firstFeasible = best->cost < kContact / 2;
    }
    return out;
}

void Autopilot::press(engine::Key k, double now, std::vector<Command>& out) {
    out.push_back({Command::KeyDown, k, nullptr});
    m_release.push_back(k);
    m_lastCommand = now;
}

void Autopilot::decide(engine::World& w, std::vector<Command>& out) {
    for (engine::Key k : m_release) out.push_back({Command::KeyUp, k, nullptr});
    m_release.clear();
    if (finished()) return;
    const double now = w.time().time;
    if (updateReport(w, now)) return;
    const Snapshot* seen = remember(w, now);
    if (!seen) return;
    if (seen->dead) {
        restartWhenDown(now, out);
        return;
    }
    if (!seen->running) return;
    if (m_deadSince >= 0) {
        // Back on the street after a restart: the runner starts in the middle lane on the ground.
        m_deadSince = -1;
        ++m_report.tries;
        m_pendingRows.clear();
        m_lane = 1;
        m_airborneUntil = m_rollUntil = -1e9;
        m_secondJumpAt = 1e9;
    }
    m_started = true;
    if (seen->sprintLeft <= 0) m_cruise = seen->speed;
    // The view corrects the remembered lane when no lane key is on its way.
    if (now - m_lastCommand > m_settings.reaction + 0.4) m_lane = laneOf(seen->x);

    const Plan p = plan(*seen, now);
    if (!p.valid) return;
    if (!p.firstFeasible) m_infeasibleAt = now;
    if (now - m_lastCommand < m_settings.commandGap - 1e-6) return;
    follow(p, seen->jumpValue / seen->gravity, now, out);
}

bool Autopilot::updateReport(engine::World& w, double now) {
    // Bookkeeping for the report reads the game's counters; the play itself uses only the view.
    const int32_t lives = Item::lifecount;
    if (lives < m_lastLives) {
        m_report.contacts += m_lastLives - lives;
        if (now - m_infeasibleAt < 1.0) {
            m_report.forcedContacts += m_lastLives - lives;
            m_report.forcedContactFrames.push_back(w.time().frameCount);
        }
    }
    m_lastLives = lives;
    m_report.coins = Item::coin_count;
    // The street's own speed: a sprint's fixed speed is left out.
    const Controller* player = Controller::instace.get();
    if (player) {
        const float z = player->transform().position().z;
        for (size_t i = 0; i < m_pendingRows.size();)
            if (m_pendingRows[i] <= z) {
                m_report.requiredActions.push_back(now);
                m_pendingRows.erase(m_pendingRows.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
    }
    if (GameAttribute* run = GameAttribute::gameAttribute.get())
        if (run->isPlaying && run->life > 0 && player) {
            // The frame a sprint runs out still has its speed: wait one more.
            if (player->timeSprint <= 0 && !m_sprinting) m_report.topSpeed = std::max(m_report.topSpeed, run->speed);
            m_sprinting = player->timeSprint > 0;
        }
    if (lives <= 0) {
        m_report.failed = true;
        return true;
    }
    for (engine::Component* c : w.componentsOf(engine::componentTypeOf<timer>()))
        if (c && !c->isDestroyed() && c->isRunning() && static_cast<timer*>(c)->timeremaining <= 0 && m_started) {
            m_report.won = true;
            return true;
        }
    return false;
}

const Autopilot::Snapshot* Autopilot::remember(engine::World& w, double now) {
    Snapshot snap;
    if (!m_history.empty() && m_history.front().time < now - m_settings.reaction - 0.5) {
        snap = std::move(m_history.front()); // reuse its item buffer
        m_history.pop_front();
    }
    look(w, snap);
    if (!m_history.empty() && snap.time <= m_history.back().time) m_history.pop_back(); // a frozen frame
    m_history.push_back(std::move(snap));
    return delayed();
}

void Autopilot::restartWhenDown(double now, std::vector<Command>& out) {
    // The HUD offers a restart: tap it a moment after seeing the fall.
    if (m_deadSince < 0) m_deadSince = now;
    if (now - m_deadSince > 0.5 && now - m_restartAt > 1.5) {
        out.push_back({Command::Click, engine::Key::Count, "SumRestart"});
        m_restartAt = now;
        m_lastCommand = now;
    }
}

void Autopilot::follow(const Plan& p, double ta, double now, std::vector<Command>& out) {
    if (now >= m_secondJumpAt) {
        press(engine::Key::W, now, out);
        m_secondJumpAt = 1e9;
        m_airborneUntil = now + 2 * 1.15 * ta;
        return;
    }
    if (p.descentAt <= 1e-6) {
        press(engine::Key::S, now, out);
        m_airborneUntil = now + kDescentS;
        m_rollUntil = now + kRollS;
        return;
    }
    if (p.lane != m_lane && p.laneAt <= 1e-6) {
        press(p.lane < m_lane ? engine::Key::A : engine::Key::D, now, out);
        m_lane += p.lane < m_lane ? -1 : 1;
        m_rollUntil = std::min(m_rollUntil, now);
        if (p.required) required(p, now);
        return;
    }
    if (p.lane == m_lane && p.actionAt <= 1e-6) {
        switch (p.action) {
        case Jump:
            press(engine::Key::W, now, out);
            m_airborneUntil = now + 2 * ta;
            break;
        case Roll:
            press(engine::Key::S, now, out);
            m_rollUntil = now + kRollS;
            m_airborneUntil = std::min(m_airborneUntil, now + kDescentS);
            break;
        case DoubleJump:
            press(engine::Key::W, now, out);
            m_secondJumpAt = now + ta;
            m_airborneUntil = now + 2 * ta;
            break;
        default: return;
        }
        required(p, now);
    }
}

void Autopilot::required(const Plan& p, double now) {
    // One entry per row and try (a restart lays the street out again over the same places).
    const int64_t key = int64_t(m_report.tries) * 1000000 + int64_t(std::lround(p.rowZ * 2));
    if (!m_requiredRows.insert(key).second) return;
    // Timed when the runner gets there: the gaps between these are what a player keeps up with.
    (void)now;
    m_pendingRows.push_back(p.rowZ);
}

std::string Autopilot::reportJson(uint64_t seed, int32_t level) const {
    std::vector<double> times = m_report.requiredActions, gaps;
    std::sort(times.begin(), times.end());
    for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const double shortest = gaps.empty() ? 0 : gaps.front();
    const double median = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    std::string frames;
    for (int64_t f : m_report.forcedContactFrames) frames += (frames.empty() ? "" : ",") + std::to_string(f);
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"level\":%d,\"seed\":%llu,\"won\":%s,\"failed\":%s,\"tries\":%d,\"contacts\":%d,"
                  "\"forcedContacts\":%d,\"coins\":%d,\"requiredActions\":%zu,"
                  "\"shortestGap\":%.3f,\"medianGap\":%.3f,\"topSpeed\":%.2f,",
                  level, (unsigned long long)seed, m_report.won ? "true" : "false", m_report.failed ? "true" : "false",
                  m_report.tries, m_report.contacts, m_report.forcedContacts, m_report.coins,
                  m_report.requiredActions.size(), shortest, median, double(m_report.topSpeed));
    return std::string(buf) + "\"forcedContactFrames\":[" + frames + "]}";
}

} // namespace game
