// Extension point: each service turns its asset recipes (JSON) into typed data here, so only
// engine/content includes the JSON library.
#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/ContentError.h"
#include "engine/core/Reflect.h"

namespace engine {

class Assets;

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

/// A key as one JSON Pointer step: "~" written as "~0" and "/" as "~1".
std::string escapePointer(const std::string& key);

/// Parses one recipe object into the kind's typed data (throw via ctx.fail on bad input).
using AssetParser = std::shared_ptr<const void> (*)(const nlohmann::ordered_json& recipe, const AssetParseContext& ctx);

/// Registers the parser of a kind; call from a static initialiser in the service's content file.
bool registerAssetParser(AssetKind kind, AssetParser parser);
AssetParser findAssetParser(AssetKind kind);

} // namespace engine
