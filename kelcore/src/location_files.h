// Small steps the directory service and its providers build locations with.
#pragma once

#include <string>

#include "kel/file.h"
#include "kel/results.h"

namespace kel {

// A new local file for a full path.
qvresult NewLocationFile(const std::wstring& path, bool followLinks, qvIFile** out);
// A clone of `base` with `names` appended one component each (a null-ended
// list).
qvresult CloneWithNames(qvIFile* base, const char16* const* names, qvIFile** out);
qvresult CloneWithName(qvIFile* base, const char16* name, qvIFile** out);
// Whether the file exists; false when that cannot be told.
bool LocationExists(qvIFile* file);

// Holds one interface reference and releases it at the end of the scope.
template <class I>
class Held {
 public:
  Held() = default;
  explicit Held(I* p) : m_p(p) {}
  ~Held() {
    if (m_p) m_p->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  I* get() const { return m_p; }
  I* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // The out-pointer of a call that hands over a reference; drops the old one.
  I** put() {
    reset();
    return &m_p;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }
  // Hands the reference to the caller.
  I* take() {
    I* p = m_p;
    m_p = nullptr;
    return p;
  }

 private:
  I* m_p = nullptr;
};

}  // namespace kel
