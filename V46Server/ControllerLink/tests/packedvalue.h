#pragma once
// Fields of packed records sit at unaligned addresses: the assertion macros bind their
// arguments to references, so tests hand them a copy.
template <class T>
T V(T value) {
  return value;
}
