// One owned reference to a COM interface. Receive() gives the slot for an
// out-parameter (dropping what was held), Adopt() takes over a reference the
// caller already owns, Detach() hands the reference on.
#pragma once

#include <unknwn.h>

#include <utility>

namespace winkit {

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
  T** Receive() {
    Reset();
    return &m_object;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
  T* Detach() {
    T* object = m_object;
    m_object = nullptr;
    return object;
  }
  // Another interface of the same object; the result is empty on failure.
  template <class U>
  HRESULT As(REFIID iid, ComPtr<U>* out) const {
    if (!m_object) return E_POINTER;
    return m_object->QueryInterface(iid, out->ReceiveVoid());
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

}  // namespace winkit
