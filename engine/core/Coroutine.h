// The C++20 coroutine library names in std. Standard libraries that still ship them only under
// <experimental/coroutine> (libc++ 13, the browser build's) get them brought into std here, so
// routine code is written once against std::coroutine_handle and friends.
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif
