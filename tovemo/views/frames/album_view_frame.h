// The frame of an album whose folder is there: three tabs, the thumbnails
// (the thumbnail view container), the picture pane and the album
// information pane; the category and album names as the breadcrumb; the
// folder commands in its toolbar.
#pragma once

#include <memory>

#include "album_info_pane.h"
#include "picture_info_pane.h"
#include "resource_listener.h"
#include "view_frame_window.h"

namespace tovemo {

constexpr UINT WM_SHOWPICTURE = 0x8C83;

// The thumbnail tab's view as the frame needs it: its window and the album
// binding. Made by the host's services (ViewServices::MakeThumbnailView,
// the thumbnail view container in the program).
class AlbumTabView {
 public:
  virtual ~AlbumTabView() = default;
  virtual HWND CreateView(HWND parent, DWORD style) = 0;
  virtual bool SetAlbum(repos::IAlbum* album) = 0;
};

// The breadcrumb "category > album": only the album part when the category
// cannot be read, empty when the album's name cannot be read.
std::wstring AlbumCaption(repos::IAlbum* album);

class AlbumViewFrame : public ViewFrameWindow, public AlbumListener {
 public:
  explicit AlbumViewFrame(ProgramHost& host);
  ~AlbumViewFrame() override;

  HWND ThumbnailWindow() const { return m_thumbnailWindow; }
  AlbumTabView* Thumbnails() const { return m_thumbnails.get(); }
  PictureInfoPane& PicturePane() { return m_picturePane; }
  AlbumInfoPane& AlbumPane() { return m_infoPane; }

 public:
  HWND GetWindow() override { return Handle(); }

 protected:
  bool CreateContent() override;
  bool ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnResourceSet() override;
  void OnResourceChanged(repos::IResourceDelta* delta) override;

 private:
  LRESULT OnShowPicture(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnShowThumbnails(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnCheckLocation(WORD, WORD, HWND, bool&);
  LRESULT OnChangeLocation(WORD, WORD, HWND, bool&);
  LRESULT OnPictureMode(WORD, WORD, HWND, bool&);
  bool Base(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return ProcessViewFrameMessage(window, message, wParam, lParam, result);
  }

  HWND m_toolbar = nullptr;
  std::unique_ptr<AlbumTabView> m_thumbnails;
  HWND m_thumbnailWindow = nullptr;
  PictureInfoPane m_picturePane;
  AlbumInfoPane m_infoPane;
  winkit::UniqueImageList m_headerImages;
  winkit::UniqueImageList m_disabled;
};

}  // namespace tovemo
