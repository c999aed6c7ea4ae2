// The resize layout of a dialog: each listed control keeps its distance to
// the dialog's right and/or bottom edge (moves) or its distance of both
// edges (grows), a size grip sits in the lower-right corner, and the
// dialog cannot be made smaller than it opened. Call Attach at
// WM_INITDIALOG and pass WM_SIZE and WM_GETMINMAXINFO to the handlers.
#pragma once

#include <windows.h>

#include <vector>

namespace winkit {

enum LayoutAnchor : unsigned {
  kMoveX = 1,
  kMoveY = 2,
  kSizeX = 4,
  kSizeY = 8,
};

struct LayoutItem {
  int id;
  unsigned anchors;
};

class DialogLayout {
 public:
  static constexpr int kGripId = 0x7FFE;

  // Records the controls' places; adds WS_CLIPCHILDREN and a size grip.
  void Attach(HWND dialog, const LayoutItem* items, size_t count, bool grip = true);
  // Lays the controls out for the new client size.
  void OnSize(int width, int height);
  // The opening size as the minimum tracking size.
  void OnGetMinMaxInfo(MINMAXINFO* info) const;

 private:
  struct Placed {
    int id;
    unsigned anchors;
    RECT rect;  // client coordinates at attach time
  };

  HWND m_dialog = nullptr;
  SIZE m_client = {};
  SIZE m_minimum = {};
  std::vector<Placed> m_items;
};

}  // namespace winkit
