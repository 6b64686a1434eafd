// Input sources of a session and its replay recording.
#include "app/SessionInput.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/ScriptedInput.h"
#include "engine/core/Log.h"

namespace app {

namespace {
// One word of a shell command line: quoted unless it is plainly safe as it is.
std::string shellWord(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_./=:,+-@%", c))) plain = false;
    if (plain) return word;
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '\n')
            out += ' '; // a comment line cannot hold a line break
        else
            out += c;
    }
    return out + "'";
}
} // namespace

Exit SessionInput::init(AppContext& ctx, bool windowed) {
    m_windowed = windowed;
    const Options& o = ctx.options;
    if (!o.inputFile.empty()) {
        try {
            m_script = engine::InputScript::load(o.inputFile);
        } catch (const std::exception& e) {
            return Exit::stop(2, e.what());
        }
    }
    if (o.autopilot) {
        game::Autopilot::Settings s;
        s.reaction = o.reaction;
        if (ctx.screen.height > 0) s.aspect = double(ctx.screen.width) / double(ctx.screen.height);
        m_autopilot = std::make_unique<game::Autopilot>(s);
        m_commands.reserve(8);
    }
    // The autopilot always records: a contact it could not avoid is kept as a replay.
    if (!o.recordFile.empty() || o.autopilot) {
        engine::World* w = ctx.world.get();
        m_recorder = std::make_unique<engine::InputRecorder>([w] { return w->time().frameCount + 1; });
        ctx.input.setRecorder(m_recorder.get());
    }
    return Exit::goOn();
}

void SessionInput::feed(AppContext& ctx, int64_t frame) {
    applyScriptedInput(ctx, m_script);
    if (m_recorder) {
        for (const auto& call : m_script.callsAt(frame)) m_recorder->call(call.component, call.operation);
        if (m_script.pausesAt(frame)) m_recorder->pause();
    }
    auto click = [&](std::string_view name) {
        glm::vec2 at;
        if (ctx.gui && ctx.gui->findClickTarget(name, at)) {
            // Press and release over the element's centre within this frame, as a script's click.
            ctx.input.mouseButton(0, true, at);
            ctx.input.mouseButton(0, false, at);
        } else {
            engine::logDiagf("autopilot: frame %lld: no clickable element named '%.*s'", (long long)frame,
                             int(name.size()), name.data());
        }
    };
    if (m_autopilot) {
        m_commands.clear();
        m_autopilot->decide(*ctx.world, m_commands);
        for (const auto& c : m_commands) {
            switch (c.kind) {
            case game::Autopilot::Command::KeyDown: ctx.input.keyEvent(c.key, true); break;
            case game::Autopilot::Command::KeyUp: ctx.input.keyEvent(c.key, false); break;
            case game::Autopilot::Command::Click: click(c.element); break;
            }
        }
    }
}

void SessionInput::systemPause(AppContext& ctx) {
    if (m_recorder) m_recorder->pause();
    pauseRunningLevel(ctx);
}

double SessionInput::stepFor(int64_t frame, double fallback) const { return m_script.stepAt(frame, fallback); }

void SessionInput::stepUsed(AppContext& ctx, double dt) {
    // A fixed default step needs no lines; a window's steps vary, and a given --dt is kept too.
    if (m_recorder && (m_windowed || ctx.options.dtGiven || m_script.hasSteps())) m_recorder->step(dt);
}

Exit SessionInput::finish(AppContext& ctx) {
    const Options& o = ctx.options;
    if (m_recorder) ctx.input.setRecorder(nullptr);
    // The command that replays the session as it ran: its seed, level, screen, content and tuned
    // fields, and an end a second past the last frame, so a replay stops where the session did.
    std::string replay = "# lanerunner replay: lanerunner --headless --input FILE --seed " + std::to_string(o.seed);
    replay += " --frames " + std::to_string(ctx.world->time().frameCount + 60);
    if (o.level > 0) replay += " --level " + std::to_string(o.level);
    if (!o.scene.empty()) replay += " --scene " + shellWord(o.scene);
    if (o.width != 1280 || o.height != 720)
        replay += " --size " + std::to_string(o.width) + "x" + std::to_string(o.height);
    if (!o.contentDir.empty()) replay += " --content " + shellWord(o.contentDir);
    for (const std::string& set : o.sets) replay += " --set " + shellWord(set);
    std::string header = replay + "\n";
    header += "# the seed, the step (a dt line per frame where it is not the default 1/60 s) and every input\n"
              "# event by frame, in the input script's verbs\n";
    Exit result = Exit::goOn();
    std::string error;
    if (m_recorder && !o.recordFile.empty() && !m_recorder->write(o.recordFile, header, error))
        result = Exit::stop(1, "lanerunner: --record: " + error);
    if (m_autopilot) {
        const game::Autopilot::Report& r = m_autopilot->report();
        const std::string base = o.recordFile.empty() ? std::string("autopilot") : o.recordFile;
        for (int64_t f : r.forcedContactFrames) {
            // The run up to the contact and a second past it.
            const std::string path = base + ".contact-" + std::to_string(f) + ".txt";
            std::string e;
            const std::string note = "# an obstacle contact no command could avoid, at frame " + std::to_string(f) +
                                     " (seed " + std::to_string(o.seed) + ")\n";
            if (m_recorder && m_recorder->write(path, header + note, e, f + 60))
                std::fprintf(stderr, "autopilot: unavoidable contact at frame %lld (seed %llu): replay in %s\n",
                             (long long)f, (unsigned long long)o.seed, path.c_str());
            else
                std::fprintf(stderr, "autopilot: unavoidable contact at frame %lld (seed %llu): %s\n", (long long)f,
                             (unsigned long long)o.seed, e.c_str());
        }
        std::printf("%s\n", m_autopilot->reportJson(o.seed, o.level).c_str());
        std::fflush(stdout);
    }
    return result;
}

} // namespace app
