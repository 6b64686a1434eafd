// Runs the lanerunner executable with its trace going into a named pipe and hands each frame line
// to a callback while the game runs, with the game's process id so the caller can sample its
// memory. Used by the soak and scene round-trip checks; nothing large is ever written to disk.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace soak {

/// True in an AddressSanitizer build, where memory figures are the sanitizer's, not the game's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

/// Resident memory of a process in KiB (VmRSS), or -1 when it cannot be read.
inline long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

/// A scratch folder for one run (pipe, input script, settings), removed by the caller when done.
inline std::string scratchDir(const std::string& tag) {
    static int n = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("lr_soak_" + std::to_string(::getpid()) + "_" + tag + "_" + std::to_string(n++));
    std::filesystem::create_directories(dir);
    return dir.string();
}

struct StreamResult {
    int exitCode = -1; // the game's exit code, or 128 + signal
    long frames = 0;   // trace lines read
    std::string stderrText;
};

/// Runs `exe args... --trace PIPE`; onFrame(frameJson, pid) is called for every line until it
/// returns false (the rest is drained unread so the game can finish). stdout is discarded.
inline StreamResult streamTrace(const std::string& exe, const std::vector<std::string>& args,
                                const std::function<bool(const nlohmann::json&, pid_t)>& onFrame,
                                const std::string& scratch) {
    StreamResult r;
    const std::string fifo = scratch + "/trace.fifo";
    const std::string errFile = scratch + "/stderr.txt";
    ::unlink(fifo.c_str());
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        r.stderrText = "cannot make a pipe in " + scratch;
        return r;
    }
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--trace");
    all.push_back(fifo);
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        r.stderrText = "cannot start " + exe + ": " + std::strerror(rc);
        ::unlink(fifo.c_str());
        return r;
    }
    // The read end is opened without blocking, so a game that fails before opening the pipe
    // (bad arguments) cannot leave us waiting: while nothing arrives we check whether it ended.
    int status = 0;
    bool reaped = false;
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) {
        std::string line;
        bool reading = true;
        std::vector<char> buf(1 << 16);
        auto consume = [&](const char* p, ssize_t n) {
            for (ssize_t i = 0; i < n; ++i) {
                if (p[i] != '\n') {
                    line.push_back(p[i]);
                    continue;
                }
                if (reading && !line.empty()) {
                    ++r.frames;
                    reading = onFrame(nlohmann::json::parse(line), pid);
                }
                line.clear();
            }
        };
        for (;;) {
            pollfd pfd{fd, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, 100);
            if (ready > 0) {
                const ssize_t n = ::read(fd, buf.data(), buf.size());
                if (n > 0) {
                    consume(buf.data(), n);
                    continue;
                }
                if (n == 0) break; // the game closed its trace
                if (errno != EAGAIN && errno != EINTR) break;
            }
            // Nothing yet: stop if the game has ended (reading what it left behind first).
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) consume(buf.data(), n);
                break;
            }
        }
        ::close(fd);
    }
    if (!reaped) ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream err(errFile);
    r.stderrText.assign(std::istreambuf_iterator<char>(err), {});
    ::unlink(fifo.c_str());
    return r;
}

} // namespace soak
