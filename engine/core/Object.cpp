// Object table: index plus generation slots, slot 0 reserved as null.
#include "engine/core/Object.h"

#include "engine/core/Assert.h"

namespace engine {

// Objects take a slot on construction and give it up on destruction or earlier, while handles look
// them up by index and generation. The table is built on first use, and freed slots are reused
// before it grows.
ObjectTable& ObjectTable::create() {
    static ObjectTable table;
    s_table = &table;
    return table;
}

void ObjectTable::add(Object* obj, uint32_t& index, uint32_t& generation) {
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = uint32_t(m_slots.size());
        m_slots.push_back(Slot{});
    }
    Slot& s = m_slots[index];
    ENGINE_ASSERT(!s.object, "a free object slot is still taken");
    s.object = obj;
    // Both add and remove advance the generation: a new slot holds 1 when taken, 2 when freed and
    // 3 when reused, so an old handle with 1 no longer matches.
    generation = ++s.generation;
    ++m_live;
}

void ObjectTable::remove(uint32_t index) {
    if (index == 0 || index >= m_slots.size() || !m_slots[index].object) return;
    m_slots[index].object = nullptr;
    ++m_slots[index].generation; // handles to the old object read empty from now on
    m_free.push_back(index);
    --m_live;
}

Object::Object() { ObjectTable::get().add(this, m_index, m_generation); }
// A copy registers under its own slot, so handles to the source never reach it.
Object::Object(const Object&) : Object() {}
Object::~Object() { leaveObjectTable(); }

void Object::leaveObjectTable() {
    // Zero means the slot was already given up, so the destructor can follow an earlier call.
    if (m_index == 0) return;
    ObjectTable& table = ObjectTable::get();
    ENGINE_ASSERT(table.find(m_index, m_generation) == this, "an object's table slot holds another object");
    table.remove(m_index);
    m_index = 0;
}

} // namespace engine
