// How a step of the executable ends: it goes on, or the program stops with an exit code and the
// one line to say. Every step returns one up to main, which alone prints the line (on standard
// output for a clean stop such as --help, else on standard error) and exits.
#pragma once
#include <string>
#include <utility>

namespace app {

struct Exit {
    /// Negative: go on. Else the exit code: 0 done, 1 a failure of the run (content, output
    /// files), 2 a bad command line.
    int code = -1;
    /// What to say; empty says nothing.
    std::string line;

    static Exit goOn() { return {}; }
    static Exit stop(int code, std::string line = {}) { return {code, std::move(line)}; }
    bool goesOn() const { return code < 0; }
};

} // namespace app
