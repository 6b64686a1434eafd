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
    /// Writes the frame that just ended, then clears the world's events.
    void writeFrame(World& world);
    bool isOpen() const { return m_file != nullptr; }
    void close();

    /// Glob match with '*' and '?'.
    static bool globMatch(const char* pattern, const char* text);

private:
    std::FILE* m_file = nullptr;
    std::vector<const ComponentType*> m_types;
    std::vector<std::string> m_globs;
};

} // namespace engine
