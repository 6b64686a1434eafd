// Scenario test helpers around a run's files: an input script written for the run, the trace read
// back one frame a JSON object, and the events of a traced frame.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RunExe.h"

namespace lrtest {

/// Writes the lines to a fresh input script and returns its path.
inline std::string writeInput(const std::string& lines) {
    std::string path = tempPath("input.txt");
    std::ofstream(path) << lines;
    return path;
}

/// Every frame of a trace file, in order.
inline std::vector<nlohmann::json> readTrace(const std::string& path) {
    std::vector<nlohmann::json> frames;
    for (const auto& l : readLines(path)) frames.push_back(nlohmann::json::parse(l));
    return frames;
}

/// The traced frame lists the event (e.g. "click PlayButton", "sound coin").
inline bool hasEvent(const nlohmann::json& frame, const std::string& event) {
    for (const auto& e : frame["events"])
        if (e == event) return true;
    return false;
}

} // namespace lrtest
