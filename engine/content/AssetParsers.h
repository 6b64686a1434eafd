// Extension point: each service turns its asset recipes (JSON) into typed data here, so only
// engine/content includes the JSON library.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Reflect.h"

namespace engine {

class Assets;

/// Thrown for bad content: the message is one line, "file: error: /json/pointer: what".
class ContentError : public std::runtime_error {
public:
    /// Control characters (a quoted key may hold a line break) are shown as \xNN: one line always.
    explicit ContentError(const std::string& what) : std::runtime_error(oneLine(what)) {}

private:
    static std::string oneLine(const std::string& s) {
        std::string out;
        out.reserve(s.size());
        static constexpr char kHex[] = "0123456789abcdef";
        for (char c : s) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x20 && u != 0x7f) {
                out.push_back(c);
            } else {
                out += "\\x";
                out.push_back(kHex[u >> 4]);
                out.push_back(kHex[u & 15]);
            }
        }
        return out;
    }
};

/// Context for a recipe parser: the file and JSON pointer for messages, and the registry.
struct AssetParseContext {
    std::string file;
    std::string pointer; // JSON pointer of the recipe object
    const Assets* assets;
    /// Where the recipe's files (a font) are read from; null when there are none.
    const class FileSource* files = nullptr;
    /// Throws a ContentError naming file and pointer (+ sub path).
    [[noreturn]] void fail(const std::string& subPointer, const std::string& what) const;
};

/// Parses one recipe object into the kind's typed data (throw via ctx.fail on bad input).
using AssetParser = std::shared_ptr<const void> (*)(const nlohmann::ordered_json& recipe,
                                                    const AssetParseContext& ctx);

/// Registers the parser of a kind; call from a static initialiser in the service's content file.
bool registerAssetParser(AssetKind kind, AssetParser parser);
AssetParser findAssetParser(AssetKind kind);

} // namespace engine
