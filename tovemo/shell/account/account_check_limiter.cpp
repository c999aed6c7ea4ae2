#include "account_check_limiter.h"

namespace tovemo {

bool AccountCheckLimiter::Consult(DWORD now, DWORD& delay) {
  delay = 0;
  bool firstUse = m_windowStart == 0 && m_windowEnd == 0;
  if (firstUse || now - m_windowStart > m_windowEnd - m_windowStart) {
    DWORD length = firstUse ? 120000 : 60000;
    m_windowStart = now;
    m_windowEnd = now + length;
    m_limit = firstUse ? 40 : 15;
    m_count = 1;
    return true;
  }
  ++m_count;
  if (m_count < m_limit) return true;
  // The window has not ended here (that started a new one above).
  delay = (m_windowEnd - m_windowStart) - (now - m_windowStart) + 1000;
  return false;
}

}  // namespace tovemo
