// Small helpers of the engine modules for the values that cross their
// interfaces: UTF-8 texts in string containers, out pointers, lists handed
// out as KEL_Alloc arrays, and UTF-8/UTF-16 for Win32 calls. Failures are
// thrown as KEL::ComError.
#pragma once

#include <string>
#include <vector>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/errors.h"

namespace engines {

// The out slot behind `out`; a null pointer throws 0x80004003.
template <class T>
T& Out(T* out) {
  if (!out) KEL::ThrowComError(KEL_E_POINTER);
  return *out;
}

// The text of a container (null throws 0x80004003; a void one is empty).
std::string TextOf(const qvStringContainer* text);
bool IsVoidText(const qvStringContainer* text);
// Replaces the text of the caller's container.
void SetText(qvStringContainer* out, const std::string& text);
void SetVoidText(qvStringContainer* out);

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// Hands `items` out as a count and a KEL_Alloc array of referenced objects
// (0 and null when empty); the references move to the caller.
template <class I, class T>
void OutList(std::vector<kelcore::InterfacePtr<T>>& items, uint32* count, I*** array) {
  uint32& n = Out(count);
  I**& a = Out(array);
  n = 0;
  a = nullptr;
  if (items.empty()) return;
  auto** block = static_cast<I**>(KEL_Alloc(static_cast<uint32>(items.size() * sizeof(I*))));
  if (!block) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
  for (size_t i = 0; i < items.size(); ++i) block[i] = static_cast<I*>(items[i].Detach());
  n = static_cast<uint32>(items.size());
  a = block;
  items.clear();
}

}  // namespace engines
