/*
 * Owns one BSTR, made from a text or received through Out(), and overwrites its characters before
 * freeing it when it was marked secret.
 */
#include "account_host.h"

#include "kelhelpers/errors.h"

namespace tovemo {

OwnedBstr::OwnedBstr(const std::wstring& text, bool secret) : m_secret(secret) {
  m_value = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
  if (!m_value) KEL::ThrowComError(E_OUTOFMEMORY);
}

OwnedBstr::~OwnedBstr() { Free(); }

void OwnedBstr::Free() {
  if (m_value && m_secret) SecureZeroMemory(m_value, SysStringByteLen(m_value));
  SysFreeString(m_value);
  m_value = nullptr;
}

BSTR* OwnedBstr::Out() {
  // A callee overwrites the pointer without freeing it, so the old value goes first.
  Free();
  return &m_value;
}

std::wstring OwnedBstr::Text() const {
  return m_value ? std::wstring(m_value, SysStringLen(m_value)) : std::wstring();
}

}  // namespace tovemo
