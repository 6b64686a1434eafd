// A bot that plays a level through the player's own commands (the A, D, W and S keys and taps on
// the HUD's buttons), seeing only what is on screen, and only as it was a reaction time ago.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/input/Key.h"

namespace engine {
class World;
}

namespace game {

class Autopilot {
public:
    struct Settings {
        /// The bot acts on what it saw this many seconds ago.
        double reaction = 0.25;
        /// At most one command this often, seconds.
        double commandGap = 0.1;
        /// Screen width over height, for what lies inside the camera's view.
        double aspect = 16.0 / 9.0;
    };

    /// One input of a frame: a key going down or up, or a tap on a named HUD or UI element.
    struct Command {
        enum Kind : uint8_t { KeyDown, KeyUp, Click } kind;
        engine::Key key = engine::Key::Count;
        const char* element = nullptr;
    };

    /// What the bot saw of its level, for the levels table.
    struct Report {
        bool won = false;
        bool failed = false;
        int32_t tries = 1;          // runs started, restarts included
        int32_t contacts = 0;       // obstacle contacts (the level's lives lost)
        int32_t forcedContacts = 0; // contacts no command seen in time could have avoided
        int32_t coins = 0;
        float topSpeed = 0;                  // outside sprints
        std::vector<double> requiredActions; // level time the runner meets each row that asks for a command
        std::vector<int64_t> forcedContactFrames;
    };

    explicit Autopilot(Settings s);
    Autopilot() : Autopilot(Settings{}) {}

    /// Looks at the world between two frames and appends the input for the next frame.
    void decide(engine::World& w, std::vector<Command>& out);
    /// The level was completed or failed; nothing more to do.
    bool finished() const { return m_report.won || m_report.failed; }
    const Report& report() const { return m_report; }
    /// The report as one JSON object (gaps between required actions summarised).
    std::string reportJson(uint64_t seed, int32_t level) const;

    // What one item looks like from the runner's point of view.
    enum class Look : uint8_t { Low, Tall, Overhead, Coin, HighCoin, PowerUp };
    struct Seen {
        float z;
        int8_t lane; // 0 left, 1 middle, 2 right
        Look look;
        float halfDepth = 0; // an obstacle's half length along the street
    };

private:
    struct Snapshot {
        double time = 0;
        bool running = false; // a run is on: track loaded, runner alive, time moving
        bool dead = false;    // the runner lies after a hit (the HUD offers a restart)
        float z = 0, x = 0, y = 0;
        float speed = 0;
        float gravity = 30, jumpValue = 10;
        float doubleJumpLeft = 0;
        float sprintLeft = 0;
        std::vector<Seen> items;
    };
    struct Plan {
        bool valid = false;
        double cost = 0;
        int lane = 1;           // lane for the next row
        int action = 0;         // what the next row needs: 0 none, 1 jump, 2 roll, 3 double jump
        double laneAt = 1e9;    // when to press the first lane key (seconds from now)
        double actionAt = 1e9;  // when to press the action key
        double descentAt = 1e9; // when to drop from a jump early
        bool required = false;  // the lane change is forced by the next row
        double rowZ = 0;        // where the next row lies
        bool firstFeasible = true;
    };

    void look(engine::World& w, Snapshot& s) const;
    const Snapshot* delayed() const;
    Plan plan(const Snapshot& s, double now) const;
    // The steps of decide: the report's counters (true once the level is won or failed), this
    // frame's view into the history (returns the view a reaction time ago), a restart tap after a
    // fall, and the keys the plan asks for now (ta: the rise of a jump, seconds).
    bool updateReport(engine::World& w, double now);
    const Snapshot* remember(engine::World& w, double now);
    void restartWhenDown(double now, std::vector<Command>& out);
    void follow(const Plan& p, double ta, double now, std::vector<Command>& out);
    void press(engine::Key k, double now, std::vector<Command>& out);
    // Counts a command an obstacle row asked for (once per row).
    void required(const Plan& p, double now);

    Settings m_settings;
    Report m_report;
    std::deque<Snapshot> m_history;
    std::vector<engine::Key> m_release; // keys to lift on the next frame
    double m_lastCommand = -1e9;
    double m_airborneUntil = -1e9;
    double m_rollUntil = -1e9;
    double m_cruise = 9; // speed seen outside a sprint
    double m_secondJumpAt = 1e9;
    int m_lane = 1;
    bool m_started = false;
    int32_t m_lastLives = 3;
    double m_deadSince = -1;
    double m_restartAt = -1e9;
    double m_infeasibleAt = -1e9;
    std::unordered_set<int64_t> m_requiredRows; // rows (by try and place) already counted
    bool m_sprinting = false;
    std::vector<double> m_pendingRows; // rows asked for, not reached yet
};

} // namespace game
