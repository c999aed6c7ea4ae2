// Holds the two album frames and shows the one that fits the bound album:
// the album view frame when its folder is there, the location frame when
// it is not. Both frames get the same album and follow it themselves.
#pragma once

#include "album_location_frame.h"
#include "album_view_frame.h"
#include "resource_listener.h"
#include "winkit/window_impl.h"

namespace tovemo {

class AlbumViewFrameContainerWindow : public winkit::WindowImpl<AlbumViewFrameContainerWindow>, public AlbumListener {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoAlbumViewFrameContainerWindow", 0, 0}; }

  explicit AlbumViewFrameContainerWindow(ProgramHost& host)
      : AlbumListener(host), m_viewFrame(host), m_locationFrame(host) {}

  AlbumViewFrame& ViewFrame() { return m_viewFrame; }
  AlbumLocationFrame& LocationFrame() { return m_locationFrame; }
  HWND ShownFrame() const { return m_shown; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  HWND GetWindow() override { return Handle(); }

 protected:
  void OnResourceSet() override;
  void OnResourceChanged(repos::IResourceDelta* delta) override;

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&) { return 1; }
  LRESULT OnSetFocus(UINT, WPARAM, LPARAM, bool&);
  void ChooseFrame();

  AlbumViewFrame m_viewFrame;
  AlbumLocationFrame m_locationFrame;
  HWND m_shown = nullptr;
};

}  // namespace tovemo
