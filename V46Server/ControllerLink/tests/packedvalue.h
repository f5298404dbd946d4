#pragma once
#include <atomic>

// Fields of packed records sit at unaligned addresses: the assertion macros bind their
// arguments to references, so tests hand them a copy.
template <class T>
T V(T value) {
  return value;
}

// Counters the core reads while the thread runs are atomics: their current value.
template <class T>
T V(const std::atomic<T>& value) {
  return value.load();
}
