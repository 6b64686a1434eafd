// The frame trace: one JSON object per frame (JSON Lines) with chosen component types and entities.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace engine {

class World;
struct ComponentType;

class TraceWriter {
public:
    /// Opens the file; types are registered component names, globs match entity names (* and ?).
    bool open(const std::string& path, std::vector<const ComponentType*> types, std::vector<std::string> globs,
              std::string& error);
    ~TraceWriter();
    /// Writes the frame that just ended and flushes it, then clears the world's events. Returns
    /// false when the line could not be written (see error()); the file is closed then.
    bool writeFrame(World& world);
    bool isOpen() const { return m_file != nullptr; }
    /// Closes the file; false when what was still buffered could not be written (see error()).
    bool close();
    /// Why the last write or close failed; empty when none did.
    const std::string& error() const { return m_error; }

    /// Glob match with '*' and '?'.
    static bool globMatch(const char* pattern, const char* text);

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_error;
    std::vector<const ComponentType*> m_types;
    std::vector<std::string> m_globs;
};

} // namespace engine
