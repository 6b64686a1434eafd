// The command line of the lanerunner executable.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/Exit.h"

namespace app {

struct Screenshot {
    int64_t frame = 0;
    std::string file;
};

struct Options {
    bool headless = false;
    std::string scene; // first scene; empty: the first of the build list
    int level = 0;     // 0: not given
    uint64_t seed = 1;
    bool seedGiven = false; // a window run without --seed draws its seed from the clock
    bool logToStderr = false;
    int64_t frames = -1; // -1: run until quit
    double dt = 1.0 / 60.0;
    bool dtGiven = false;
    std::string inputFile;
    std::string traceFile;
    std::vector<std::string> traceTypes;
    std::vector<std::string> traceEntities;
    std::vector<std::string> sets; // TYPE.FIELD=VALUE
    std::string contentDir;
    std::vector<Screenshot> screenshots;
    std::string settingsFile;
    bool settingsGiven = false;
    int width = 1280, height = 720;
    int safeArea[4] = {0, 0, 0, 0}; // insets left, top, right, bottom, pixels
    bool autopilot = false;
    double reaction = 0.25; // seconds, the autopilot's
    std::string recordFile;
};

/// Parses argv into `out`: goes on, or stops with 0 and the help text for --help, or with 2 and
/// the one line saying what is wrong.
Exit parseOptions(int argc, char** argv, Options& out);

} // namespace app
