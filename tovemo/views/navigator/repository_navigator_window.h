// The left pane of the main frame: a small toolbar above ui's repository
// navigator view (page 10001), which lists the categories and albums. The
// window turns the page's events into notifications to the application
// window and runs the commands of its own: rename, moving an album and the
// access method of a category.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>

#include "kel/base.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "program_host.h"
#include "repos/repository.h"
#include "ui.h"

namespace tovemo {

class ViewEnvironment;

// WM_NOTIFY codes sent to the application window; wParam is the
// navigator's control id.
constexpr UINT kNavigatorNewCategory = 2001, kNavigatorNewAlbum = 2002, kNavigatorDelete = 2003,
               kNavigatorSelChange = 2004;

// The record of kNavigatorNewAlbum: the header, then the category the new
// album goes into (-1 when none).
struct NavigatorNewAlbumNotify {
  NMHDR header;
  int64_t categoryId;
};
static_assert(sizeof(NavigatorNewAlbumNotify) == KEL_LAYOUT(24, 32), "the new-album record");
static_assert(offsetof(NavigatorNewAlbumNotify, categoryId) == KEL_LAYOUT(16, 24), "the new-album record's id");

class RepositoryNavigatorWindow {
 public:
  explicit RepositoryNavigatorWindow(ProgramHost& host);
  ~RepositoryNavigatorWindow();
  RepositoryNavigatorWindow(const RepositoryNavigatorWindow&) = delete;
  RepositoryNavigatorWindow& operator=(const RepositoryNavigatorWindow&) = delete;

  // What the hosted view gets from the application (repository, connection
  // host, page URLs). Call before Create; `environment` must outlive the
  // window. Without one the window uses the host's repository, no
  // connection host and the pages of the resource module.
  void SetViewEnvironment(ViewEnvironment* environment);

  // WS_CHILD|WS_VISIBLE|WS_CLIPCHILDREN|WS_CLIPSIBLINGS; null on failure.
  HWND Create(HWND parent, const RECT& rect, UINT id);
  HWND Handle() const;
  // The toolbar, for the frame's update-UI map.
  HWND Toolbar() const;
  // Not AddRef'd; null before creation and after destruction.
  IRepositoryNavigatorView* View() const;
  // The host window of the view, or null.
  HWND HostWindow() const;

  // -1 on any failure.
  int64_t GetCurrentCategoryId() const;
  // Null on any failure.
  kelcore::InterfacePtr<repos::ICategory> GetCurrentCategory() const;
  kelcore::InterfacePtr<repos::IAlbum> GetCurrentAlbum() const;

 private:
  class Impl;
  Impl* m_impl;
};

}  // namespace tovemo
