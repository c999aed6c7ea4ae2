/*
 * Unpacks a stored hot-key word flag by flag, because HOTKEYF_* and MOD_* use different bits:
 * 0x0641 gives key 0x41 with Ctrl and Alt.
 */
#include "hot_key.h"

#include <commctrl.h>

namespace tovemo {

bool HotKeyFromSetting(uint32_t setting, HotKeyCombination& out) {
  out = HotKeyCombination();
  if (setting == 0) return false;
  out.virtualKey = setting & 0xFF;
  const UINT flags = (setting >> 8) & 0xFF;
  if (flags & HOTKEYF_SHIFT) out.modifiers |= MOD_SHIFT;
  if (flags & HOTKEYF_CONTROL) out.modifiers |= MOD_CONTROL;
  if (flags & HOTKEYF_ALT) out.modifiers |= MOD_ALT;
  return out.virtualKey != 0;
}

}  // namespace tovemo
