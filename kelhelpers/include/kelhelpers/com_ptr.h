// An owning reference to an interface: released when dropped.
#pragma once

#include <utility>

#include "kelcore.h"

namespace KEL {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes a new reference to `object`.
  explicit ComPtr(T* object) : m_object(object) {
    if (m_object) m_object->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.m_object) {}
  ComPtr(ComPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }

  // Takes over a reference the caller already owns.
  static ComPtr Adopt(T* object) {
    ComPtr result;
    result.m_object = object;
    return result;
  }
  void Reset() {
    T* object = m_object;
    m_object = nullptr;
    if (object) object->Release();
  }
  // The slot for an out-parameter, emptied first.
  T** Receive() {
    Reset();
    return &m_object;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
  // Hands the reference over.
  T* Detach() {
    T* object = m_object;
    m_object = nullptr;
    return object;
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

}  // namespace KEL
