// JSON <-> reflected fields: the type-checked reader used by the loader and --set, and the writer
// used by the trace.
#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/AssetParsers.h"
#include "engine/core/Reflect.h"

namespace engine {

class World;
class Entity;

/// Resolves a handle value ("Name", "A/B/C", "template:NAME") to an entity; null when unknown.
using EntityResolver = std::function<Entity*(const std::string& value)>;

/// Reads fields from a JSON object into a component or record, checking every type and range.
/// Unknown keys are errors. Throws ContentError with "FILE: error: POINTER: what".
class JsonFieldReader final : public FieldVisitor {
public:
    JsonFieldReader(const nlohmann::ordered_json& object, std::string file, std::string pointer, const World& world,
                    EntityResolver resolver);
    /// After visiting: throws if the object had a key that no field took.
    void finish();
    /// True when the error thrown was a value outside its field's range (a content error rather
    /// than a value of the wrong kind).
    bool outOfRange() const { return m_outOfRange; }

    void visit(const char* name, bool& v) override;
    void visit(const char* name, int32_t& v) override;
    void visit(const char* name, float& v) override;
    void visit(const char* name, std::string& v) override;
    void visit(const char* name, glm::vec2& v) override;
    void visit(const char* name, glm::vec3& v) override;
    void visit(const char* name, glm::vec4& v) override;
    void visit(const char* name, Rect& v) override;
    void visit(const char* name, Color& v) override;
    void visitEnum(const char* name, int32_t& v, const EnumInfo& info) override;
    void visitRef(const char* name, RefBase& ref, const RefTarget& target) override;
    void visitAsset(const char* name, AssetRef& ref, AssetKind kind) override;
    bool beginList(const char* name, size_t& count) override;
    void beginElement(size_t index) override;
    void endElement() override;
    void endList() override;
    bool beginRecord(const char* name) override;
    void endRecord() override;
    void visitInRange(const char* name, int32_t& v, int32_t lo, int32_t hi) override;
    void visitInRange(const char* name, float& v, float lo, float hi) override;
    bool beginBoundedList(const char* name, size_t& count, size_t maxCount) override;

private:
    // An open object or list. Its JSON pointer is spelled out only when an error names it: the
    // root's pointer, then each frame's field name or list index.
    struct Frame {
        const nlohmann::ordered_json* node;
        const char* name = nullptr;  // the field this frame is (a list element has none)
        size_t index = 0;            // a list element's index
        size_t cursor = 0;           // where the next field is looked for first (fields come in order)
        uint64_t taken = 0;          // the members a field took, the first 64
        std::vector<bool> takenMore; // and the rest
    };
    // Where a field is: the top frame and the field's name (none for a list element).
    struct Path {
        const JsonFieldReader* reader;
        const char* name;
        std::string str() const;
    };
    const nlohmann::ordered_json* lookup(const char* name, Path& path);
    std::string pointerOf(size_t depth) const;
    [[noreturn]] void fail(const std::string& pointer, const std::string& what) const;
    [[noreturn]] void fail(const Path& path, const std::string& what) const { fail(path.str(), what); }
    void checkUnknown(const Frame& f, size_t depth) const;
    std::vector<Frame> m_stack;
    std::string m_rootPointer;
    std::string m_file;
    const World& m_world;
    EntityResolver m_resolver;
    bool m_outOfRange = false;
};

/// Writes fields to JSON (enums by name, handles as entity names or null, assets by name).
class JsonFieldWriter final : public FieldVisitor {
public:
    explicit JsonFieldWriter(const World& world, nlohmann::ordered_json& out);
    void visit(const char* name, bool& v) override;
    void visit(const char* name, int32_t& v) override;
    void visit(const char* name, float& v) override;
    void visit(const char* name, std::string& v) override;
    void visit(const char* name, glm::vec2& v) override;
    void visit(const char* name, glm::vec3& v) override;
    void visit(const char* name, glm::vec4& v) override;
    void visit(const char* name, Rect& v) override;
    void visit(const char* name, Color& v) override;
    void visitEnum(const char* name, int32_t& v, const EnumInfo& info) override;
    void visitRef(const char* name, RefBase& ref, const RefTarget& target) override;
    void visitAsset(const char* name, AssetRef& ref, AssetKind kind) override;
    bool beginList(const char* name, size_t& count) override;
    void beginElement(size_t index) override;
    void endElement() override;
    void endList() override;
    bool beginRecord(const char* name) override;
    void endRecord() override;

    /// A float as the shortest decimal that reads back as the same float.
    static nlohmann::ordered_json number(float f);

private:
    void put(const char* name, nlohmann::ordered_json v);
    const World& m_world;
    std::vector<nlohmann::ordered_json*> m_stack;
};

/// Collects the names of the top-level fields a visit declares.
class FieldNameCollector final : public FieldVisitor {
public:
    std::vector<std::string> names;
    void visit(const char* n, bool&) override { add(n); }
    void visit(const char* n, int32_t&) override { add(n); }
    void visit(const char* n, float&) override { add(n); }
    void visit(const char* n, std::string&) override { add(n); }
    void visit(const char* n, glm::vec2&) override { add(n); }
    void visit(const char* n, glm::vec3&) override { add(n); }
    void visit(const char* n, glm::vec4&) override { add(n); }
    void visit(const char* n, Rect&) override { add(n); }
    void visit(const char* n, Color&) override { add(n); }
    void visitEnum(const char* n, int32_t&, const EnumInfo&) override { add(n); }
    void visitRef(const char* n, RefBase&, const RefTarget&) override { add(n); }
    void visitAsset(const char* n, AssetRef&, AssetKind) override { add(n); }
    bool beginList(const char* n, size_t&) override {
        add(n);
        return false;
    }
    void beginElement(size_t) override {}
    void endElement() override {}
    void endList() override {}
    bool beginRecord(const char* n) override {
        add(n);
        return false;
    }
    void endRecord() override {}
    bool has(const std::string& n) const;

private:
    void add(const char* n) {
        if (m_depth == 0) names.emplace_back(n);
    }
    int m_depth = 0;
};

/// The largest content file read.
constexpr size_t kMaxContentFileBytes = 16u << 20;
/// Parses JSON text with size and nesting caps, refusing duplicate keys; throws ContentError.
nlohmann::ordered_json parseJsonText(const std::string& text, const std::string& displayName);

} // namespace engine
