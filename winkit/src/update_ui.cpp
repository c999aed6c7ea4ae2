/*
 * Keeps the enabled and checked state of a fixed set of commands and shows it on toolbars and
 * menus. Enable and SetCheck only record a change and mark it dirty; toolbars follow when
 * UpdateToolbars is called. Menus need no such call, since the state is written into a popup each
 * time it is about to open.
 */
#include "winkit/update_ui.h"

#include <commctrl.h>

#include <algorithm>

namespace winkit {

UpdateUi::UpdateUi(const Entry* entries, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    State state;
    state.id = entries[i].id;
    state.targets = entries[i].targets;
    m_states.push_back(state);
  }
}

// With duplicate ids the first entry answers, and the later ones keep their initial state.
UpdateUi::State* UpdateUi::Find(UINT id) {
  for (State& state : m_states) {
    if (state.id == id) return &state;
  }
  return nullptr;
}

const UpdateUi::State* UpdateUi::Find(UINT id) const {
  for (const State& state : m_states) {
    if (state.id == id) return &state;
  }
  return nullptr;
}

void UpdateUi::AddToolbar(HWND toolbar) {
  if (!toolbar || std::find(m_toolbars.begin(), m_toolbars.end(), toolbar) != m_toolbars.end()) return;
  m_toolbars.push_back(toolbar);
  // A new toolbar knows none of the states, so all of them are sent again at the next update, even
  // those the other toolbars already show.
  for (State& state : m_states) state.dirty = true;
}

void UpdateUi::RemoveToolbar(HWND toolbar) {
  m_toolbars.erase(std::remove(m_toolbars.begin(), m_toolbars.end(), toolbar), m_toolbars.end());
}

bool UpdateUi::Enable(UINT id, bool enabled) {
  State* state = Find(id);
  if (!state) return false;
  if (state->enabled != enabled) state->dirty = true;
  state->enabled = enabled;
  return true;
}

bool UpdateUi::SetCheck(UINT id, bool checked) {
  State* state = Find(id);
  if (!state) return false;
  if (state->checked != checked) state->dirty = true;
  state->checked = checked;
  return true;
}

bool UpdateUi::IsEnabled(UINT id) const {
  const State* state = Find(id);
  return state && state->enabled;
}

bool UpdateUi::IsChecked(UINT id) const {
  const State* state = Find(id);
  return state && state->checked;
}

void UpdateUi::UpdateToolbars() {
  for (State& state : m_states) {
    if (!state.dirty || !(state.targets & kToolbar)) continue;
    for (HWND toolbar : m_toolbars) {
      if (!IsWindow(toolbar)) continue;
      // A toolbar need not have a button for each command; the index is -1 when it has none.
      if (SendMessageW(toolbar, TB_COMMANDTOINDEX, state.id, 0) < 0) continue;
      SendMessageW(toolbar, TB_ENABLEBUTTON, state.id, MAKELPARAM(state.enabled ? TRUE : FALSE, 0));
      SendMessageW(toolbar, TB_CHECKBUTTON, state.id, MAKELPARAM(state.checked ? TRUE : FALSE, 0));
    }
    // Cleared even if no toolbar took the state; AddToolbar sets the mark again for one that comes
    // later.
    state.dirty = false;
  }
}

void UpdateUi::ApplyToMenu(HMENU menu) const {
  if (!menu) return;
  // The dirty mark is not consulted, as it tells what toolbars have seen, not this menu.
  for (const State& state : m_states) {
    if (!(state.targets & kMenu)) continue;
    EnableMenuItem(menu, state.id, MF_BYCOMMAND | (state.enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, state.id, MF_BYCOMMAND | (state.checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

bool UpdateUi::ProcessUpdateUiMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message != WM_INITMENUPOPUP || HIWORD(lParam)) return false;  // not the system menu
  ApplyToMenu(reinterpret_cast<HMENU>(wParam));
  result = 0;
  return false;  // the window may prepare the popup further
}

}  // namespace winkit
