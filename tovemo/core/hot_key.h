// The global hot key of the options' hot-key page as RegisterHotKey takes
// it: one rule for the page and the frame's start-up, so a key behaves the
// same before and after a restart. The setting keeps the hot-key control's word: the virtual key in the
// low byte, HOTKEYF_* flags in the second.
#pragma once

#include <windows.h>
#include <stdint.h>

namespace tovemo {

struct HotKeyCombination {
  UINT modifiers = 0;  // MOD_SHIFT, MOD_CONTROL, MOD_ALT
  UINT virtualKey = 0;
};

// False for the setting 0 (no hot key) or one without a key. HOTKEYF_EXT
// only marks an extended key (the right-hand Ctrl, the arrows of the
// navigation block): it is no modifier and adds none.
bool HotKeyFromSetting(uint32_t setting, HotKeyCombination& out);

}  // namespace tovemo
