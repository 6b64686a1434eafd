// Command-line parsing with CLI11.
#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {
// Flattens repeated options and comma lists into one list, in order, and drops empty items:
// {"A,,B", "C"} becomes A, B, C.
std::vector<std::string> splitList(const std::vector<std::string>& in) {
    std::vector<std::string> out;
    for (const auto& s : in) {
        std::stringstream ss(s);
        std::string item;
        while (std::getline(ss, item, ','))
            if (!item.empty()) out.push_back(item);
    }
    return out;
}

/// What the command line gives as text, read into Options by the checks below.
struct Raw {
    std::vector<std::string> traceTypes, traceEntities, shots;
    std::string size, seed, safeArea;
};

Exit usage(std::string line) { return Exit::stop(2, "lanerunner: " + std::move(line)); }

// An output file must be creatable before the session runs, not found unwritable at its end:
// its folder exists, and the name is free or a regular file. A FIFO would hang the open (or the
// write at exit), a device would take the bytes, a folder cannot be replaced. A trace may go into
// a pipe that another program reads line by line (its open waits a bounded time for the reader).
Exit checkOutputTarget(const std::string& option, const std::string& file, bool pipeAllowed = false) {
    auto refuse = [&](const std::string& why) { return usage(option + ": '" + file + "' " + why); };
    // Reached when an option is given with an empty value, as in --trace "".
    if (file.empty()) return usage(option + " expects a file name");
    struct stat st;
    // stat follows symbolic links, so a link is judged by what it points to.
    if (::stat(file.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return refuse("is a folder");
        // Must stand before the regular-file test, which would refuse the pipe.
        if (S_ISFIFO(st.st_mode) && pipeAllowed) return Exit::goOn();
        if (!S_ISREG(st.st_mode)) return refuse("is not a regular file");
        if (::access(file.c_str(), W_OK) != 0) return refuse("cannot be written");
        return Exit::goOn();
    }
    // ENOENT means that the name is free or that its folder is missing; the checks below tell the
    // two apart. Other errors are refused with the system's own wording.
    if (errno != ENOENT) return refuse("cannot be used: " + std::string(std::strerror(errno)));
    const auto slash = file.rfind('/');
    // "out.txt" gives ".", "/out.txt" gives "/", and "a/b/out.txt" gives "a/b". The root needs its
    // own case because the text before its slash is empty.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return refuse("cannot be created: the folder '" + folder + "' does not exist");
    // Creating a file takes both write and search permission on the folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return refuse("cannot be created: the folder '" + folder + "' cannot be written");
    return Exit::goOn();
}

// Binds each option to a field by reference, so o and raw must both live until cli.parse has run.
// Fields of options that are not given keep their defaults, and a value outside a Range check
// surfaces as a parse error in parseOptions.
void describe(CLI::App& cli, Options& o, Raw& raw) {
    cli.set_help_flag("-h,--help", "Show this help and exit");
    cli.add_flag("--headless", o.headless, "Run without a window: fixed time step, scripted input");
    cli.add_option("--scene", o.scene, "First scene (default: the menu)");
    cli.add_option("--level", o.level, "Chosen level number; starts in the run scene")->check(CLI::Range(0, 1000000));
    // Taken as text so that checkRun can refuse signs and overflow itself.
    cli.add_option("--seed", raw.seed, "Seed of the shared random generator (0 to 2^64-1)");
    cli.add_option("--frames", o.frames, "Stop after N frames (exit code 0)")
        ->check(CLI::Range(int64_t(0), int64_t(1) << 40));
    cli.add_option("--dt", o.dt, "Fixed frame step in seconds (headless default 1/60)")->check(CLI::Range(1e-6, 1.0));
    cli.add_option("--input", o.inputFile, "Input script: lines 'FRAME VERB ARGS'");
    cli.add_option("--trace", o.traceFile, "Write one JSON line per frame to FILE");
    cli.add_option("--trace-types", raw.traceTypes, "Component types to trace, A,B,...")->delimiter(',');
    cli.add_option("--trace-entities", raw.traceEntities, "Entity name globs to trace, GLOB,...")->delimiter(',');
    cli.add_option("--set", o.sets, "TYPE.FIELD=VALUE: set a reflected field after each start hook");
    cli.add_option("--content", o.contentDir, "Content folder or .zip archive of one (default: the game's content)");
    cli.add_option("--screenshot", raw.shots, "FRAME:FILE.png: save that frame (window backend)");
    cli.add_option("--settings", o.settingsFile, "Settings file (default: the user's data folder)");
    cli.add_option("--size", raw.size, "Window or screen size WxH (default 1280x720)");
    cli.add_option("--safe-area", raw.safeArea,
                   "Safe-area insets L,T,R,B in pixels (a notch, a gesture bar): controls and texts stay inside");
    cli.add_flag("--autopilot", o.autopilot, "A bot plays the level (in a window: a demo to watch)");
    cli.add_option("--reaction", o.reaction, "The bot's reaction time in seconds (default 0.25)")
        ->check(CLI::Range(0.0, 2.0));
    cli.add_option("--record", o.recordFile, "Write the session's input as a replayable input script");
    cli.add_flag("--log", o.logToStderr,
                 "Also print the game's log lines on standard error (the trace always has them)");
    cli.footer("Input script (--input): one event a line, 'FRAME VERB ARGS', the first frame is 1, '#' starts a\n"
               "comment. Verbs:\n"
               "  key down KEY, key up KEY\n"
               "  pointer down X Y, pointer move X Y, pointer up  (screen pixels, origin at the bottom-left\n"
               "      corner, y up; 'up' lifts where the pointer last was)\n"
               "  pad button NAME down|up, pad stick X Y  (-1 to 1)\n"
               "  click NAME  (press and release over the named UI element)\n"
               "  call COMPONENT.OPERATION, dt SECONDS, pause  (the system paused the level: focus lost)");
}

// --dt, --seed and --reaction, and what was given at all.
Exit checkRun(const CLI::App& cli, Options& o, const Raw& raw) {
    // NaN compares false with both bounds, so a test for below or above the range does not catch
    // it; this one does.
    if (!std::isfinite(o.dt))
        return usage("--dt expects a step in seconds from 1e-06 to 1, got '" + cli["--dt"]->as<std::string>() + "'");
    const std::string& seed = raw.seed;
    if (!seed.empty()) {
        // Digits only, within 64 bits: a sign or an overflow would otherwise wrap or saturate.
        const auto res = std::from_chars(seed.data(), seed.data() + seed.size(), o.seed);
        // The whole text has to be used up: "12x" leaves the end pointer at the x, and
        // 18446744073709551616, one past the limit, sets the error code. In both cases the run is
        // refused.
        if (res.ec != std::errc() || res.ptr != seed.data() + seed.size() || seed[0] < '0' || seed[0] > '9')
            return usage("--seed expects a whole number from 0 to 18446744073709551615, got '" + seed + "'");
    }
    if (!std::isfinite(o.reaction))
        return usage("--reaction expects seconds from 0 to 2, got '" + cli["--reaction"]->as<std::string>() + "'");
    // Recorded apart from the value, because a --dt equal to the default could not be told from
    // one that was not given. The same goes for the seed and the settings file below.
    o.dtGiven = cli.count("--dt") > 0;
    // The reaction time belongs to the bot, so giving it without one is refused rather than
    // ignored.
    if (cli.count("--reaction") > 0 && !o.autopilot) return usage("--reaction needs --autopilot");
    o.seedGiven = cli.count("--seed") > 0;
    o.settingsGiven = cli.count("--settings") > 0;
    o.traceTypes = splitList(raw.traceTypes);
    o.traceEntities = splitList(raw.traceEntities);
    return Exit::goOn();
}

// Goes through every entry's form and frame number first, then refuses headless runs, then looks
// at the files. A malformed entry is therefore reported even in a headless run.
Exit parseScreenshots(const std::vector<std::string>& shots, Options& o) {
    for (const auto& s : shots) {
        // The first colon splits, so a file name may contain more: "12:a:b.png" is frame 12 and
        // file "a:b.png".
        auto colon = s.find(':');
        Screenshot sh;
        try {
            // Thrown so that a missing colon ends in the same message as the errors std::stoll
            // raises for text that is no number or is too large.
            if (colon == std::string::npos) throw std::invalid_argument("x");
            size_t used = 0;
            sh.frame = std::stoll(s.substr(0, colon), &used);
            // stoll stops quietly at the first character it cannot use. For "12x:a.png" it uses 2
            // characters while the colon is at 3, so the entry is refused.
            if (used != colon || sh.frame < 0) throw std::invalid_argument("x");
        } catch (...) {
            return usage("--screenshot expects FRAME:FILE.png, got '" + s + "'");
        }
        if (sh.frame == 0) return usage("--screenshot: frames count from 1, got '" + s + "'");
        // A negative o.frames means no limit. With --frames 100, frame 100 is accepted and 101 is
        // refused, since the run would end before reaching it.
        if (o.frames >= 0 && sh.frame > o.frames)
            return usage("--screenshot: frame " + std::to_string(sh.frame) + " is beyond --frames " +
                         std::to_string(o.frames));
        sh.file = s.substr(colon + 1);
        if (sh.file.empty()) return usage("--screenshot expects FRAME:FILE.png, got '" + s + "'");
        o.screenshots.push_back(sh);
    }
    if (o.headless && !o.screenshots.empty())
        return usage("--screenshot needs the window; a headless run draws nothing");
    for (const auto& sh : o.screenshots)
        if (Exit e = checkOutputTarget("--screenshot", sh.file); !e.goesOn()) return e;
    return Exit::goOn();
}

// --size, then --safe-area within it.
Exit parseScreen(const Raw& raw, Options& o) {
    const std::string& size = raw.size;
    if (!size.empty()) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        std::istringstream ss(size);
        // "1280x720" reads as 1280, 'x', 720, and blanks around the parts are skipped. The attempt
        // to read one more character must fail, which turns away "1280x720p". Both 16 and 16384
        // are themselves allowed.
        if (!(ss >> w >> x >> h) || (x != 'x' && x != 'X') || (ss >> extra) || w < 16 || h < 16 || w > 16384 ||
            h > 16384)
            return usage("--size expects WxH (16..16384), got '" + size + "'");
        o.width = w;
        o.height = h;
    }
    const std::string& safeArea = raw.safeArea;
    // Uses o.width and o.height, so it has to come after --size has been stored; without --size it
    // is measured against the default screen.
    if (!safeArea.empty()) {
        int v[4] = {};
        char c[3] = {};
        char extra = 0;
        std::istringstream ss(safeArea);
        // Opposite insets must leave at least one pixel: on a width of 1280, left 640 with right
        // 639 passes, and 640 with 640 is refused.
        if (!(ss >> v[0] >> c[0] >> v[1] >> c[1] >> v[2] >> c[2] >> v[3]) || c[0] != ',' || c[1] != ',' ||
            c[2] != ',' || (ss >> extra) || v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0 || v[0] + v[2] >= o.width ||
            v[1] + v[3] >= o.height)
            return usage("--safe-area expects L,T,R,B (pixels, at least 0, leaving part of the " +
                         std::to_string(o.width) + " x " + std::to_string(o.height) + " screen), got '" + safeArea +
                         "'");
        // Copied only after the whole text has passed. The order left, top, right, bottom is the
        // one setupApp reads back by index.
        for (int k = 0; k < 4; ++k) o.safeArea[k] = v[k];
    }
    return Exit::goOn();
}

// --input names a regular file; --record and --trace can be written.
Exit checkFiles(const CLI::App& cli, const Options& o) {
    // Asks whether the option was given, not whether the name is filled in, so that an empty name
    // reaches checkOutputTarget and is refused there.
    if (cli.count("--record") > 0)
        if (Exit e = checkOutputTarget("--record", o.recordFile); !e.goesOn()) return e;
    if (cli.count("--trace") > 0)
        if (Exit e = checkOutputTarget("--trace", o.traceFile, true); !e.goesOn()) return e;
    if (!o.inputFile.empty()) {
        // Read to the end at start-up: a FIFO or a device would hang it or never end.
        struct stat st;
        // Only something that exists and is not a regular file is refused; a name that stat cannot
        // find passes this check.
        if (::stat(o.inputFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return usage("--input: '" + o.inputFile + "' is not a regular file");
    }
    return Exit::goOn();
}

// Each --set reads TYPE.FIELD=VALUE (the types and fields are checked once the game is loaded).
Exit checkSets(const Options& o) {
    // Both searches take the first match, so the value may hold dots and further '=' signs. In
    // "A.b=1.5" the dot is at 1 and the '=' at 3, just enough for a one-letter field. "A.=1" has
    // its '=' at 2 and is refused, as is "A=1.5", where the '=' comes before the dot. An empty
    // value, "A.b=", passes.
    for (const auto& s : o.sets) {
        auto dot = s.find('.');
        auto eq = s.find('=');
        if (dot == std::string::npos || eq == std::string::npos || dot == 0 || eq < dot + 2)
            return usage("--set expects TYPE.FIELD=VALUE, got '" + s + "'");
    }
    return Exit::goOn();
}

} // namespace

// Fills o as it goes, so after a stop it may hold part of the command line and should not be used.
Exit parseOptions(int argc, char** argv, Options& o) {
    CLI::App cli{"lanerunner: a three-lane street runner.\nWithout --headless the game opens in a window."};
    Raw raw;
    describe(cli, o, raw);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return Exit::stop(0, cli.help());
    } catch (const CLI::ParseError& e) {
        return usage(std::string(e.what()) + " (see --help)");
    }
    // In this order: the first fault found is the one said.
    if (Exit e = checkRun(cli, o, raw); !e.goesOn()) return e;
    // Relies on o.frames and o.headless, which cli.parse has already filled in.
    if (Exit e = parseScreenshots(raw.shots, o); !e.goesOn()) return e;
    if (Exit e = checkFiles(cli, o); !e.goesOn()) return e;
    if (Exit e = parseScreen(raw, o); !e.goesOn()) return e;
    if (Exit e = checkSets(o); !e.goesOn()) return e;
    return Exit::goOn();
}

} // namespace app
