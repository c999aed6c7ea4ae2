// An owning reference to a framework interface: released when dropped. The
// one owner of framework references (platform COM ones: winkit::ComPtr).
#pragma once

#include <utility>

namespace kelcore {

template <class T>
class InterfacePtr {
 public:
  InterfacePtr() = default;
  // Takes a new reference to `object`.
  explicit InterfacePtr(T* object) : m_object(object) {
    if (m_object) m_object->AddRef();
  }
  InterfacePtr(const InterfacePtr& other) : InterfacePtr(other.m_object) {}
  InterfacePtr(InterfacePtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
  ~InterfacePtr() { Reset(); }
  InterfacePtr& operator=(InterfacePtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }

  // Takes over a reference the caller already owns.
  static InterfacePtr Adopt(T* object) {
    InterfacePtr result;
    result.m_object = object;
    return result;
  }
  void Reset() {
    T* object = m_object;
    m_object = nullptr;
    if (object) object->Release();
  }
  // Drops the current reference and gives the slot for an out-parameter.
  T** Receive() {
    Reset();
    return &m_object;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
  // Hands the reference to the caller.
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

}  // namespace kelcore
