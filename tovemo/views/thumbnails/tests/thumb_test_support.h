// What the thumbnail view tests share: the skinpak resources, the program
// host with a palette, the message loop with its filters, a repository on a profile folder of the
// test's own with albums of JPEG files written on the spot, a window that
// records what the views send (the pumps are the shared ones, through the
// loop's filters).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kel/interface_ptr.h"
#include "pictures.h"
#include "pump.h"
#include "repos/repository.h"
#include "test_host.h"
#include "ui_palette.h"
#include "winkit/message_loop.h"
#include "winkit/window_impl.h"

namespace thumbtest {

// Records what the thumbnail views send to their parent, their frame and
// the application window, and plays the frame's header-toolbar part.
class RecorderWindow : public winkit::WindowImpl<RecorderWindow> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoThumbTestRecorder", 0, COLOR_WINDOW + 1, IDC_ARROW, 0}; }
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  struct Selection {
    WPARAM shared;
    LPARAM count;
  };
  std::vector<Selection> m_selections;
  std::vector<std::wstring> m_statusTexts;
  std::vector<int64_t> m_shownPictures;
  std::vector<UINT> m_commands;
  int m_headerChanged = 0;
  HWND m_headerToolbar = nullptr;
};

// Writes pictures and keeps the repository they go into.
class RepositoryFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A JPEG of w x h in one colour.
  void WriteJpeg(const std::wstring& name, uint32_t width, uint32_t height, uint32_t colour);
  // A JPEG whose header reads but whose data is cut: it cannot be decoded.
  void WriteCorruptJpeg(const std::wstring& name, uint32_t width, uint32_t height);
  kelcore::InterfacePtr<repos::IAlbum> MakeAlbum();
  std::vector<kelcore::InterfacePtr<repos::IPicture>> Pictures(repos::IAlbum* album, uint32 set);
  void SetShare(repos::IPicture* picture, bool shared);

  // A top-level window of the given client size holding `child` layouts.
  HWND MakeTopLevel(int clientWidth, int clientHeight);

  // The views' host: the fixture's repository, palette and application window.
  testsupport::TestHost m_host;
  enginetest::TempFolder m_profile;
  enginetest::TempFolder m_pictures;
  kelcore::InterfacePtr<repos::IRepository> m_repository;
  tovemo::UiPalette m_palette;
  RecorderWindow m_application;
  winkit::MessageLoop m_loop;
};

// Records the repository's changes in arrival order.
class ChangeRecorder final : public repos::IRepositoryListener {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD OnRepositoryChange(repos::IRepositoryDelta* delta) override;
  std::vector<kelcore::InterfacePtr<repos::IRepositoryDelta>> Deltas();

 private:
  std::mutex m_lock;
  std::vector<kelcore::InterfacePtr<repos::IRepositoryDelta>> m_deltas;
};

int64 IdOf(repos::IResource* resource);
int32 ShareOf(repos::IRepository* repository, int64 pictureId);
// Centre of an item's image, in the grid's client coordinates.
POINT CentreOf(const RECT& cell, int scroll);
LPARAM PointParam(POINT point);

}  // namespace thumbtest
