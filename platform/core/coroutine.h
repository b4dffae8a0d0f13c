#pragma once
// The one place that pulls in coroutine support; some standard libraries still ship it as experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace bd::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace bd::co
#else
#include <experimental/coroutine>
namespace bd::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace bd::co
#endif
