// Trace output. Tracing allocates freely: it is a test and tooling aid, off in play.
#include "engine/content/TraceWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/content/JsonFields.h"
#include "engine/core/World.h"

namespace engine {

using json = nlohmann::ordered_json;

// Both strings must be null-terminated, since the loops look only for the terminator. Comparison
// is case-sensitive and has to cover the whole text, not just a part of it.
bool TraceWriter::globMatch(const char* p, const char* t) {
    // Iterative matcher with backtracking on the last '*'.
    const char* star = nullptr;
    // mark is where the text matched after the last '*' begins. For "a*c" against "abcc", mark
    // starts at 'b', moves to the first 'c', then, as text is left over, to the second, where the
    // match succeeds.
    const char* mark = nullptr;
    while (*t) {
        if (*p == '?' || *p == *t) {
            ++p;
            ++t;
        } else if (*p == '*') {
            star = p++;
            mark = t;
        } else if (star) {
            // On a mismatch the '*' takes in one more character and the rest of the pattern is
            // tried again from there.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

// A trace that is already open is closed first, so a failed call leaves none open. The reason for
// a failure goes into the error argument, while m_error stays empty.
bool TraceWriter::open(const std::string& path, std::vector<const ComponentType*> types, std::vector<std::string> globs,
                       std::string& error) {
    close();
    m_error.clear();
    // Non-blocking, so a pipe with no program reading it yet is waited for a bounded time (10 s)
    // instead of hanging the start-up.
    int fd = -1;
    for (int tries = 0;; ++tries) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
        // Only ENXIO, a pipe without a reader, is retried: 1000 waits of 10 ms make the 10 s.
        // Other errors end the loop at once.
        if (fd >= 0 || errno != ENXIO || tries >= 1000) break;
        ::usleep(10000);
    }
    if (fd < 0) {
        error = "cannot write trace file '" + path +
                "': " + (errno == ENXIO ? std::string("no program reads the pipe") : std::string(std::strerror(errno)));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes both. On failure the descriptor
    // is still ours to close.
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        error = "cannot write trace file '" + path + "': " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_path = path;
    m_types = std::move(types);
    m_globs = std::move(globs);
    return true;
}

TraceWriter::~TraceWriter() { close(); }

// With no file open, the result tells whether an earlier write or close failed, so calling it
// again is harmless.
bool TraceWriter::close() {
    if (!m_file) return m_error.empty();
    const bool ok = std::fclose(m_file) == 0;
    if (!ok && m_error.empty()) m_error = "cannot write trace file '" + m_path + "': " + std::strerror(errno);
    // Cleared even when fclose fails, because the stream may not be used again after that call.
    m_file = nullptr;
    return ok;
}

namespace {
json vec(const glm::vec3& v) {
    return json::array({JsonFieldWriter::number(v.x), JsonFieldWriter::number(v.y), JsonFieldWriter::number(v.z)});
}
} // namespace

// Without an open file the events are still dropped, so they don't pile up from frame to frame.
// After a failed write this keeps returning false until open() clears m_error.
bool TraceWriter::writeFrame(World& world) {
    if (!m_file) {
        world.events().clear();
        return m_error.empty();
    }
    const Time& t = world.time();
    json line = json::object();
    line["frame"] = t.frameCount;
    line["time"] = t.time;
    line["dt"] = JsonFieldWriter::number(t.deltaTime);
    line["timeScale"] = JsonFieldWriter::number(t.timeScale);
    Audio* audio = world.service<Audio>();
    line["volume"] = JsonFieldWriter::number(audio ? audio->listenerVolume() : 1.0f);
    line["scene"] = world.sceneName();
    line["entityCount"] = world.liveEntityCount();
    // Soak and scene round-trip checks watch this for clones that are never destroyed.
    line["entityCount"] = world.liveEntityCount();
    json comps = json::object();
    for (const ComponentType* type : m_types) {
        json list = json::array();
        for (Component* c : world.componentsOf(*type)) {
            if (!c || c->isDestroyed() || !c->entity().isLive()) continue;
            json obj = json::object();
            JsonFieldWriter w(world, obj);
            c->visit(w);
            if (type->visitStatics) type->visitStatics(w);
            // Set after the visit, so these two values win over visited fields of the same name.
            obj["entity"] = c->entity().name();
            obj["position"] = vec(c->entity().transform().position());
            list.push_back(std::move(obj));
        }
        if (list.empty()) continue;
        // One component is written as a plain object, two or more as an array, so a reader must
        // accept both. Types with none are left out.
        comps[type->name] = list.size() == 1 ? std::move(list[0]) : std::move(list);
    }
    line["components"] = std::move(comps);
    json ents = json::object();
    if (!m_globs.empty()) {
        for (Entity* e : world.entities()) {
            if (!e || !e->isLive()) continue;
            for (const auto& g : m_globs) {
                if (globMatch(g.c_str(), e->name().c_str())) {
                    json o = json::object();
                    o["position"] = vec(e->transform().position());
                    o["active"] = e->activeInHierarchy();
                    if (ents.contains(e->name())) {
                        // Several entities share the name: keep a list.
                        json& prev = ents[e->name()];
                        if (!prev.is_array()) prev = json::array({prev});
                        prev.push_back(std::move(o));
                    } else {
                        ents[e->name()] = std::move(o);
                    }
                    // The first matching glob is enough; going on would list an entity once per
                    // glob it matches.
                    break;
                }
            }
        }
    }
    line["entities"] = std::move(ents);
    line["events"] = world.events().events();
    // Indent -1 keeps the object on one line, as JSON Lines needs. Invalid UTF-8, in a name for
    // example, is replaced instead of throwing.
    std::string s = line.dump(-1, ' ', false, json::error_handler_t::replace);
    s.push_back('\n');
    // The events are already copied into the line, and are cleared even if the write below fails.
    world.events().clear();
    // Each line is flushed, so a full disk or a failing device is found at the frame it happens.
    if (std::fwrite(s.data(), 1, s.size(), m_file) != s.size() || std::fflush(m_file) != 0) {
        // The message is built before fclose, which could change errno.
        m_error = "cannot write trace file '" + m_path + "': " + std::strerror(errno);
        std::fclose(m_file);
        m_file = nullptr;
        return false;
    }
    return true;
}

} // namespace engine
