// Runs the lanerunner executable and captures its exit code and output.
#pragma once
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace lrtest {

struct ExeResult {
    int code = -1;
    std::string out, err;
};

/// The test process's own temporary folder: made fresh (mkdtemp) so a folder left by an earlier
/// process, say one with the same process id, never hands a test its old files; removed at exit.
inline const std::filesystem::path& tempDir() {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            std::string pattern = (std::filesystem::temp_directory_path() / "lr_scn_XXXXXX").string();
            if (!::mkdtemp(pattern.data())) {
                std::perror("mkdtemp");
                std::abort();
            }
            path = pattern;
        }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

/// A fresh path in the test's temporary folder.
inline std::string tempPath(const std::string& name) {
    static std::atomic<int> n{0}; // runs may start from several threads
    return (tempDir() / (std::to_string(n++) + "_" + name)).string();
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Runs LR_EXE with the arguments (shell words) and returns exit code, stdout and stderr. With a
/// time limit, a run still going after that many seconds is stopped (exit code 124).
inline ExeResult runExe(const std::string& args, int timeoutSeconds = 0) {
    std::string out = tempPath("out.txt"), err = tempPath("err.txt");
    std::string limit = timeoutSeconds > 0 ? "timeout -k 5 " + std::to_string(timeoutSeconds) + " " : "";
    std::string cmd = limit + "'" + LR_EXE + "' " + args + " >" + out + " 2>" + err;
    int status = std::system(cmd.c_str());
    ExeResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

/// A window run that could not get a display or a GLES context (or a build without the window
/// backend): the screenshot tests skip rather than fail there.
inline bool noGraphics(const ExeResult& r) {
    for (const char* why : {"cannot initialise SDL video", "cannot open a window", "cannot create an OpenGL ES",
                            "built without the window backend", "this build has none", "renderer:"})
        if (r.err.find(why) != std::string::npos) return true;
    return false;
}

inline std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    return lines;
}

} // namespace lrtest
