// Base of entities and components, the process-wide object table and the Ref<T> handle.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Object {
public:
    Object();
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    /// Slot index in the object table (never 0 for a live object).
    uint32_t objectIndex() const { return m_index; }
    uint32_t objectGeneration() const { return m_generation; }

protected:
    /// Handles to this object read empty from now on, though it still exists (a destroyed
    /// entity kept until the world frees it).
    void leaveObjectTable();

private:
    uint32_t m_index = 0;
    uint32_t m_generation = 0;
};

/// Slot table giving every live object an index plus generation; slot 0 is null.
class ObjectTable {
public:
    // Inline: every handle dereference comes here.
    static ObjectTable& get() { return s_table ? *s_table : create(); }
    void add(Object* obj, uint32_t& index, uint32_t& generation);
    void remove(uint32_t index);
    Object* find(uint32_t index, uint32_t generation) const {
        if (index == 0 || index >= m_slots.size()) return nullptr;
        const Slot& s = m_slots[index];
        return s.generation == generation ? s.object : nullptr;
    }
    size_t liveCount() const { return m_live; }

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 0;
    };
    static ObjectTable& create();
    static inline ObjectTable* s_table = nullptr;
    std::vector<Slot> m_slots{Slot{}};
    std::vector<uint32_t> m_free;
    size_t m_live = 0;
};

/// Untyped handle: index plus generation. Reads as empty once its object is gone.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* obj) { set(obj); }
    void set(const Object* obj) {
        m_index = obj ? obj->objectIndex() : 0;
        m_generation = obj ? obj->objectGeneration() : 0;
    }
    Object* object() const { return ObjectTable::get().find(m_index, m_generation); }
    void reset() { m_index = m_generation = 0; }
    bool isNull() const { return m_index == 0; }
    bool operator==(const RefBase& o) const { return m_index == o.m_index && m_generation == o.m_generation; }

private:
    uint32_t m_index = 0;
    uint32_t m_generation = 0;
};

/// Typed handle to an entity or component. Use instead of pointers kept across frames.
template <class T> class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* obj) : RefBase(static_cast<const Object*>(obj)) {}
    T* get() const { return static_cast<T*>(object()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    Ref& operator=(const T* obj) {
        set(static_cast<const Object*>(obj));
        return *this;
    }
    bool operator==(const T* obj) const { return get() == obj; }
};

} // namespace engine
