// The frame the main frame shows for a selected category: one tab holding
// the category information pane, the category's name as the caption, and a
// toolbar command that runs the category operation.
#pragma once

#include "category_info_pane.h"
#include "resource_listener.h"
#include "view_frame_window.h"

namespace tovemo {

class CategoryViewFrame : public ViewFrameWindow, public CategoryListener {
 public:
  explicit CategoryViewFrame(ProgramHost& host);
  ~CategoryViewFrame() override;

  CategoryInfoPane& Pane() { return m_pane; }
  HWND Toolbar() const { return m_toolbar; }

 public:
  HWND GetWindow() override { return Handle(); }

 protected:
  bool CreateContent() override;
  bool ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnResourceSet() override;
  void OnResourceChanged(repos::IResourceDelta* delta) override;

 private:
  LRESULT OnUpdateCategory(WORD, WORD, HWND, bool&);
  bool Base(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return ProcessViewFrameMessage(window, message, wParam, lParam, result);
  }
  void UpdateCaption();

  HWND m_toolbar = nullptr;
  CategoryInfoPane m_pane;
  winkit::UniqueImageList m_disabled;
};

}  // namespace tovemo
