#pragma once
// Compile-time helpers for callables that produce QCoro tasks.

#include <qcoro/qcorotask.h>

#include <type_traits>

namespace task_traits {

template <typename T>
struct TaskValue {
    static constexpr bool isTask = false;
};
template <typename T>
struct TaskValue<QCoro::Task<T>> {
    static constexpr bool isTask = true;
    using type = T;
};

// Whether F() gives a QCoro::Task, and the task's value type.
template <typename F>
inline constexpr bool returnsTask = TaskValue<std::invoke_result_t<F &>>::isTask;
template <typename F>
using ResultOf = typename TaskValue<std::invoke_result_t<F &>>::type;

} // namespace task_traits
