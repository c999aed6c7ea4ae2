// The frame of an album whose folder is missing: one tab with a panel that
// names the missing folder, and the commands to look for the folder again
// or to choose a new one.
#pragma once

#include "resource_listener.h"
#include "view_frame_window.h"
#include "winkit/dialog.h"

namespace tovemo {

// The modeless panel (template 425) in the location frame's tab.
class AlbumLocationPanel : public winkit::Dialog {
 public:
  explicit AlbumLocationPanel(ProgramHost& host) : m_host(host) {}
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&) { return 1; }
  LRESULT OnControlColour(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnChangeLocation(WORD, WORD, HWND, bool&);

  ProgramHost& m_host;
};

class AlbumLocationFrame : public ViewFrameWindow, public AlbumListener {
 public:
  explicit AlbumLocationFrame(ProgramHost& host);
  ~AlbumLocationFrame() override;

  AlbumLocationPanel& Panel() { return m_panel; }
  // The panel's label: string 42527 followed by the album's folder.
  std::wstring PanelText() const;

 public:
  HWND GetWindow() override { return Handle(); }

 protected:
  bool CreateContent() override;
  bool ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnResourceSet() override;
  void OnResourceChanged(repos::IResourceDelta* delta) override;

 private:
  LRESULT OnCheckLocation(WORD, WORD, HWND, bool&);
  LRESULT OnChangeLocation(WORD, WORD, HWND, bool&);
  bool Base(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return ProcessViewFrameMessage(window, message, wParam, lParam, result);
  }
  void ShowAlbum();

  HWND m_toolbar = nullptr;
  winkit::UniqueImageList m_disabled;
  AlbumLocationPanel m_panel;
};

}  // namespace tovemo
