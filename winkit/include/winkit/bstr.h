// One owned BSTR. A secret one (a password) is wiped before it is freed.
// Allocation failures leave the owner empty: callers that need the text check
// Get() or the HRESULT of Assign().
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace winkit {

class Bstr {
 public:
  enum Kind { kPlain, kSecret };

  Bstr() = default;
  explicit Bstr(Kind kind) : m_secret(kind == kSecret) {}
  explicit Bstr(const std::wstring& text, Kind kind = kPlain) : m_secret(kind == kSecret) { Assign(text); }
  ~Bstr() { Free(); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : m_value(other.m_value), m_secret(other.m_secret) { other.m_value = nullptr; }
  // A secret stays secret: the target wipes when either side was one.
  Bstr& operator=(Bstr&& other) noexcept {
    if (this != &other) {
      Free();
      m_value = other.m_value;
      m_secret = m_secret || other.m_secret;
      other.m_value = nullptr;
    }
    return *this;
  }

  // A copy of `text` (embedded nulls kept); E_OUTOFMEMORY leaves the owner empty.
  HRESULT Assign(const std::wstring& text) {
    Free();
    m_value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return m_value ? S_OK : E_OUTOFMEMORY;
  }
  // Takes over a string the caller owns.
  void Adopt(BSTR value) {
    if (value == m_value) return;
    Free();
    m_value = value;
  }
  // The slot for an out-parameter; what was held is freed first.
  BSTR* Receive() {
    Free();
    return &m_value;
  }
  BSTR Detach() {
    BSTR value = m_value;
    m_value = nullptr;
    return value;
  }
  void Free() {
    if (!m_value) return;
    if (m_secret) SecureZeroMemory(m_value, SysStringByteLen(m_value));
    SysFreeString(m_value);
    m_value = nullptr;
  }

  BSTR Get() const { return m_value; }
  UINT Length() const { return SysStringLen(m_value); }
  std::wstring Text() const { return m_value ? std::wstring(m_value, SysStringLen(m_value)) : std::wstring(); }

 private:
  BSTR m_value = nullptr;
  bool m_secret = false;
};

}  // namespace winkit
