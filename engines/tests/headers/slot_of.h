// The vtable slot of a virtual member function, read from the member
// pointer: with the Itanium C++ ABI that g++ follows on every target, a
// pointer to a virtual function holds 1 plus the byte offset of its slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

template <typename Member>
std::ptrdiff_t SlotOf(Member member) {
  struct Representation {
    std::uintptr_t ptr;
    std::ptrdiff_t adjust;
  } r;
  static_assert(sizeof(member) == sizeof(r), "unexpected member pointer layout");
  std::memcpy(&r, &member, sizeof(r));
  if ((r.ptr & 1) == 0) return -1;  // not virtual
  return static_cast<std::ptrdiff_t>((r.ptr - 1) / sizeof(void*));
}

template <typename... Members>
std::vector<std::ptrdiff_t> SlotsOf(Members... members) {
  return {SlotOf(members)...};
}

// first, first + 1, ... for count slots.
inline std::vector<std::ptrdiff_t> Consecutive(std::ptrdiff_t first, std::size_t count) {
  std::vector<std::ptrdiff_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(first + static_cast<std::ptrdiff_t>(i));
  return out;
}
