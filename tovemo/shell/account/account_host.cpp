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
  Free();
  return &m_value;
}

std::wstring OwnedBstr::Text() const {
  return m_value ? std::wstring(m_value, SysStringLen(m_value)) : std::wstring();
}

BusyScope::BusyScope(HWND applicationWindow) : m_window(applicationWindow) {
  if (m_window && IsWindow(m_window)) SendMessageW(m_window, kOperationBusyMessage, 0, 0);
}

BusyScope::~BusyScope() {
  if (m_window && IsWindow(m_window)) SendMessageW(m_window, kOperationBusyMessage, 1, 0);
}

}  // namespace tovemo
