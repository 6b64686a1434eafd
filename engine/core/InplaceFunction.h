// A callable stored in a fixed buffer: invokes never allocate.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

// Construction places the callable in the object's own buffer and stores a captureless function
// that restores its type, so a call goes through one plain pointer. The default copy duplicates
// the bytes, and no destructor runs, which works because only trivially copyable callables are
// accepted.
class InplaceFunction {
public:
    static constexpr size_t kCapacity = 48;
    InplaceFunction() = default;
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, InplaceFunction>) InplaceFunction(F&& f) {
        using Fn = std::decay_t<F>;
        static_assert(sizeof(Fn) <= kCapacity, "callable too large for an invoke");
        static_assert(std::is_trivially_copyable_v<Fn>, "invoke callables capture only pointers and values");
        new (m_buf) Fn(std::forward<F>(f));
        m_call = [](void* p) { (*static_cast<Fn*>(p))(); };
    }
    void operator()() {
        // An empty object has a null m_call, so invoking it does nothing.
        if (m_call) m_call(m_buf);
    }
    explicit operator bool() const { return m_call != nullptr; }

private:
    alignas(std::max_align_t) unsigned char m_buf[kCapacity]{};
    void (*m_call)(void*) = nullptr;
};

} // namespace engine
