// Field reflection: each component declares its authored fields once in visit(FieldVisitor&).
// The same declaration drives the scene loader, the cloner's reference remapping, the trace and
// the debug overlay.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"

namespace engine {

class Entity;
class Component;
struct ComponentType;

/// A rectangle (x, y, width, height); units depend on the API that uses it.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

/// A colour with components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

/// Kinds of authored assets, each kept in the asset registry by name.
enum class AssetKind : uint8_t { Texture, Mesh, Material, Sound, Clip, Font };

/// Reference to an asset by registry id (0 = none).
struct AssetRef {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const AssetRef&) const = default;
};

struct TextureRef : AssetRef {};
struct MeshRef : AssetRef {};
struct MaterialRef : AssetRef {};
struct SoundRef : AssetRef {};
struct ClipRef : AssetRef {};

/// Names of a contiguous enumeration starting at 0.
struct EnumInfo {
    const char* const* names;
    int count;
};

/// What a handle field may point to: an entity (type null) or a component of the given type.
struct RefTarget {
    const ComponentType* componentType = nullptr; // null: an entity
    bool (*accepts)(const Object*) = nullptr;     // dynamic type check
};

/// Visitor over a component's authored fields (and, separately, its statics).
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void visit(const char* name, bool& v) = 0;
    virtual void visit(const char* name, int32_t& v) = 0;
    virtual void visit(const char* name, float& v) = 0;
    virtual void visit(const char* name, std::string& v) = 0;
    virtual void visit(const char* name, glm::vec2& v) = 0;
    virtual void visit(const char* name, glm::vec3& v) = 0;
    virtual void visit(const char* name, glm::vec4& v) = 0;
    virtual void visit(const char* name, Rect& v) = 0;
    virtual void visit(const char* name, Color& v) = 0;
    virtual void visitEnum(const char* name, int32_t& v, const EnumInfo& info) = 0;
    virtual void visitRef(const char* name, RefBase& ref, const RefTarget& target) = 0;
    virtual void visitAsset(const char* name, AssetRef& ref, AssetKind kind) = 0;
    /// Lists: the reader sets count (the caller resizes); returns false to skip the list.
    virtual bool beginList(const char* name, size_t& count) = 0;
    virtual void beginElement(size_t index) = 0;
    virtual void endElement() = 0;
    virtual void endList() = 0;
    /// Nested records; returns false to skip the record.
    virtual bool beginRecord(const char* name) = 0;
    virtual void endRecord() = 0;

    // Sizes, counts and durations declare their range: a reader that takes outside values
    // (content, --set) refuses one outside it; every other visitor sees a plain field.
    virtual void visitInRange(const char* name, int32_t& v, int32_t, int32_t) { visit(name, v); }
    virtual void visitInRange(const char* name, float& v, float, float) { visit(name, v); }
    /// A list of at most maxCount elements.
    virtual bool beginBoundedList(const char* name, size_t& count, size_t) { return beginList(name, count); }
};

/// A visitor that walks every field, list and record and changes nothing: a search or a rewrite
/// of one kind of field overrides just that.
class WalkingVisitor : public FieldVisitor {
public:
    void visit(const char*, bool&) override {}
    void visit(const char*, int32_t&) override {}
    void visit(const char*, float&) override {}
    void visit(const char*, std::string&) override {}
    void visit(const char*, glm::vec2&) override {}
    void visit(const char*, glm::vec3&) override {}
    void visit(const char*, glm::vec4&) override {}
    void visit(const char*, Rect&) override {}
    void visit(const char*, Color&) override {}
    void visitEnum(const char*, int32_t&, const EnumInfo&) override {}
    void visitRef(const char*, RefBase&, const RefTarget&) override {}
    void visitAsset(const char*, AssetRef&, AssetKind) override {}
    bool beginList(const char*, size_t&) override { return true; }
    void beginElement(size_t) override {}
    void endElement() override {}
    void endList() override {}
    bool beginRecord(const char*) override { return true; }
    void endRecord() override {}
};

namespace detail {
template <class T> bool acceptsType(const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }
template <class T> const ComponentType* componentTypeIfComponent();
} // namespace detail

template <class T> class Ref;

// Free functions so that one call shape covers every supported field type.
inline void field(FieldVisitor& v, const char* n, bool& x) { v.visit(n, x); }
inline void field(FieldVisitor& v, const char* n, int32_t& x) { v.visit(n, x); }
inline void field(FieldVisitor& v, const char* n, float& x) { v.visit(n, x); }
inline void field(FieldVisitor& v, const char* n, std::string& x) { v.visit(n, x); }
inline void field(FieldVisitor& v, const char* n, glm::vec2& x) { v.visit(n, x); }
inline void field(FieldVisitor& v, const char* n, glm::vec3& x) { v.visit(n, x); }
inline void field(FieldVisitor& v, const char* n, glm::vec4& x) { v.visit(n, x); }
inline void field(FieldVisitor& v, const char* n, Rect& x) { v.visit(n, x); }
inline void field(FieldVisitor& v, const char* n, Color& x) { v.visit(n, x); }
inline void field(FieldVisitor& v, const char* n, TextureRef& x) { v.visitAsset(n, x, AssetKind::Texture); }
inline void field(FieldVisitor& v, const char* n, MeshRef& x) { v.visitAsset(n, x, AssetKind::Mesh); }
inline void field(FieldVisitor& v, const char* n, MaterialRef& x) { v.visitAsset(n, x, AssetKind::Material); }
inline void field(FieldVisitor& v, const char* n, SoundRef& x) { v.visitAsset(n, x, AssetKind::Sound); }
inline void field(FieldVisitor& v, const char* n, ClipRef& x) { v.visitAsset(n, x, AssetKind::Clip); }

template <class T> void field(FieldVisitor& v, const char* n, Ref<T>& x) {
    RefTarget t{detail::componentTypeIfComponent<T>(), &detail::acceptsType<T>};
    v.visitRef(n, x, t);
}

/// A size, count or duration with its allowed range (inclusive).
inline void field(FieldVisitor& v, const char* n, int32_t& x, int32_t lo, int32_t hi) { v.visitInRange(n, x, lo, hi); }
inline void field(FieldVisitor& v, const char* n, float& x, float lo, float hi) { v.visitInRange(n, x, lo, hi); }

/// Enumerations declare their names with enumInfo(E) found by argument-dependent lookup.
template <class E>
requires std::is_enum_v<E>
void field(FieldVisitor& v, const char* n, E& x) {
    int32_t i = static_cast<int32_t>(x);
    v.visitEnum(n, i, enumInfo(x));
    x = static_cast<E>(i);
}

/// Nested records: any type with a member visit(FieldVisitor&).
template <class T>
requires requires(T t, FieldVisitor& fv) { t.visit(fv); }
void field(FieldVisitor& v, const char* n, T& x) {
    if (v.beginRecord(n)) {
        x.visit(v);
        v.endRecord();
    }
}

template <class T> void field(FieldVisitor& v, const char* n, std::vector<T>& list) {
    size_t count = list.size();
    if (!v.beginList(n, count)) return;
    if (count != list.size()) list.resize(count);
    for (size_t i = 0; i < list.size(); ++i) {
        v.beginElement(i);
        field(v, "", list[i]);
        v.endElement();
    }
    v.endList();
}

/// A list with at most maxCount elements.
template <class T> void field(FieldVisitor& v, const char* n, std::vector<T>& list, size_t maxCount) {
    size_t count = list.size();
    if (!v.beginBoundedList(n, count, maxCount)) return;
    if (count != list.size()) list.resize(count);
    for (size_t i = 0; i < list.size(); ++i) {
        v.beginElement(i);
        field(v, "", list[i]);
        v.endElement();
    }
    v.endList();
}

/// std::vector<bool> has no references to its elements; visit through a temporary.
inline void field(FieldVisitor& v, const char* n, std::vector<bool>& list) {
    size_t count = list.size();
    if (!v.beginList(n, count)) return;
    list.resize(count);
    for (size_t i = 0; i < count; ++i) {
        bool b = list[i];
        v.beginElement(i);
        field(v, "", b);
        v.endElement();
        list[i] = b;
    }
    v.endList();
}

/// Declares the names of an enumeration: ENGINE_ENUM_NAMES(TypeItem, "Null", "Coin", ...).
#define ENGINE_ENUM_NAMES(E, ...) \
    inline const ::engine::EnumInfo& enumInfo(E) { \
        static const char* const names[] = {__VA_ARGS__}; \
        static const ::engine::EnumInfo info{names, int(sizeof(names) / sizeof(names[0]))}; \
        return info; \
    }

} // namespace engine
