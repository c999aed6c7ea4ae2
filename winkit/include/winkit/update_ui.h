// The update-UI map of a frame: the enabled and checked state of each listed
// command, kept in one place and applied to the frame's menus (when a popup
// opens) and to the toolbars added to the map (when UpdateToolbars runs,
// usually from the frame's idle handler). Toolbars are only touched for
// states that changed since the last update.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <vector>

namespace winkit {

class UpdateUi {
 public:
  enum Targets : unsigned { kMenu = 1, kToolbar = 2 };
  struct Entry {
    UINT id;
    unsigned targets;
  };

  UpdateUi(const Entry* entries, size_t count);

  void AddToolbar(HWND toolbar);
  void RemoveToolbar(HWND toolbar);

  // False for a command the map does not list.
  bool Enable(UINT id, bool enabled);
  bool SetCheck(UINT id, bool checked);
  bool IsEnabled(UINT id) const;
  bool IsChecked(UINT id) const;

  // Applies the changed states to every toolbar.
  void UpdateToolbars();
  // Applies every menu entry's state to a popup menu's items.
  void ApplyToMenu(HMENU menu) const;

  // Chain target: WM_INITMENUPOPUP applies the states to the popup.
  bool ProcessUpdateUiMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  struct State {
    UINT id;
    unsigned targets;
    bool enabled = true;
    bool checked = false;
    bool dirty = true;
  };
  State* Find(UINT id);
  const State* Find(UINT id) const;

  std::vector<State> m_states;
  std::vector<HWND> m_toolbars;
};

}  // namespace winkit
