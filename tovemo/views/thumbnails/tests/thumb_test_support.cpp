/*
 * Sets up what the thumbnail tests need around the view: an open repository in a profile folder,
 * an application window with a palette, and recorders for window messages and repository changes.
 * SetUp builds these in order of need and hands them to the host; TearDown takes them from the
 * host before it destroys the window and closes the repository. In between, a test writes JPEG
 * files to the pictures folder, makes an album of that folder and reads its pictures back. The
 * small functions at the end turn ids, share states and cell positions into values a test can
 * compare or send.
 */
#include "thumb_test_support.h"

#include <commctrl.h>

#include "engine_environment.h"
#include "kelaux/path.h"
#include "kelhelpers/strings.h"
#include "repos/descriptions.h"
#include "thumb_messages.h"
#include "view_messages.h"
#include "winkit/posted_records.h"
#include "winkit/toolbar.h"
#include "winkit/window_module.h"

namespace thumbtest {

namespace {

// skinpak.dll from the program folder as the resource instance, once.
void LoadResources() {
  // Kept for the whole process: later tests find it set and return at once, and the module stays
  // loaded while its resources are in use.
  static HMODULE skinpak = nullptr;
  if (skinpak) return;
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  // The + 1 keeps the separator, so the file name can be appended: C:\\t\\a.exe gives C:\\t\\.
  folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
  skinpak = LoadLibraryExW((folder + L"skinpak.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(skinpak, nullptr);
  winkit::WindowModule().SetResourceInstance(skinpak);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

}  // namespace

// Handled messages set `result` and return true; others return false and leave `result` alone.
bool RecorderWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case tovemo::WM_THUMBSELECTIONCHANGED:
      m_selections.push_back({wParam, lParam});
      result = 0;
      return true;
    case tovemo::WM_SETSTATUSTEXT: {
      // A pointer that is not accepted comes back null and is recorded as a marker text, so the
      // test fails on a comparison instead of reading through it.
      const wchar_t* text = winkit::AcceptSentPointer<const wchar_t>(window, message, lParam);
      m_statusTexts.push_back(text ? text : L"<not announced>");
      result = 0;
      return true;
    }
    case tovemo::WM_SHOWPICTURE: {
      const int64_t* id = winkit::AcceptSentPointer<const int64_t>(window, message, lParam);
      m_shownPictures.push_back(id ? *id : -100);
      result = 0;
      return true;
    }
    case tovemo::WM_CREATEHEADERTOOLBAR:
      m_headerToolbar = winkit::CreateToolbarFromResource(
          window, static_cast<UINT>(wParam), WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE);
      if (m_headerToolbar) SendMessageW(m_headerToolbar, TB_SETEXTENDEDSTYLE, 0, 0x89);
      // The sender gets the toolbar's handle as the answer, or 0 if it could not be created.
      result = reinterpret_cast<LRESULT>(m_headerToolbar);
      return true;
    case WM_NOTIFY:
      if (lParam && reinterpret_cast<NMHDR*>(lParam)->code == tovemo::kViewHeaderChanged) ++m_headerChanged;
      result = 0;
      return true;
    case WM_COMMAND:
      // The low word is the command id; the notification code in the high word is dropped.
      m_commands.push_back(LOWORD(wParam));
      result = 0;
      return true;
    default:
      return false;
  }
}

// A failed ASSERT ends SetUp here and skips the test body, but TearDown still runs, which is why
// it checks the window and the repository first. The window has to exist before the palette reads
// the system colours through its handle.
void RepositoryFixture::SetUp() {
  LoadResources();
  ASSERT_TRUE(winkit::WindowModule().AddMessageLoop(&m_loop));
  kelcore::InterfacePtr<repos::IRepository> repository = enginetest::Create<repos::IRepository>(repos::kRepositoryCid);
  ASSERT_TRUE(repository);
  ASSERT_EQ(repository->Open(enginetest::FileAt(m_profile.Path()).Get(), 0, 0), KEL_OK);
  m_repository = kelcore::InterfacePtr<repos::IRepository>(repository.Get());
  ASSERT_TRUE(m_application.Create(nullptr, nullptr, L"application", WS_OVERLAPPEDWINDOW));
  m_palette.LoadFixedColours();
  ASSERT_TRUE(m_palette.LoadSystemColoursAndFonts(m_application.Handle()));
  m_host.SetPalette(&m_palette);
  m_host.SetRepository(m_repository.Get());
  m_host.SetApplicationWindow(m_application.Handle());
}

void RepositoryFixture::TearDown() {
  // The host lets go of all three first, so it holds no pointer or handle to what is destroyed
  // below.
  m_host.SetPalette(nullptr);
  m_host.SetRepository(nullptr);
  m_host.SetApplicationWindow(nullptr);
  if (m_application.IsWindow()) DestroyWindow(m_application.Handle());
  if (m_repository) {
    EXPECT_EQ(m_repository->Close(0), KEL_OK);
  }
  m_repository.Reset();
  winkit::WindowModule().RemoveMessageLoop();
}

void RepositoryFixture::WriteJpeg(const std::wstring& name, uint32_t width, uint32_t height, uint32_t colour) {
  enginetest::WriteBytes(m_pictures / name,
                         enginetest::JpegBytes(width, height, [colour](uint32_t x, uint32_t y) {
                           // Squares of 8 pixels alternate between the colour and a darker one
                           // with the top bit of the three low bytes cleared: 0xFFFF8040 becomes
                           // 0xFF7F0040. A colour whose three low bytes are all below 0x80 gives a
                           // plain picture.
                           return ((x / 8 + y / 8) % 2) ? colour : (colour & 0xFF7F7F7F);
                         }));
}

void RepositoryFixture::WriteCorruptJpeg(const std::wstring& name, uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = enginetest::JpegBytes(width, height, [](uint32_t x, uint32_t y) {
    return enginetest::Bgra(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(x ^ y));
  });
  // Keeps the first third, so the file still begins as a JPEG but its data breaks off.
  bytes.resize(bytes.size() / 3);
  enginetest::WriteBytes(m_pictures / name, bytes);
}

// The folder goes from wide text to UTF-8 to an IPath, which the album info takes as its location.
// The checks don't stop the function, so the result can be null after a failure.
kelcore::InterfacePtr<repos::IAlbum> RepositoryFixture::MakeAlbum() {
  auto paths = enginetest::Service<IPathService>(KEL_PATH_SERVICE_CID);
  KEL::LocalWideString wide(m_pictures.Path().c_str());
  KEL::LocalString text;
  EXPECT_EQ(KEL_WStringToString(&wide.Get(), KEL_ENCODING_UTF8, text.Ptr()), KEL_OK);
  kelcore::InterfacePtr<IPath> path;
  EXPECT_EQ(paths->CreateFromString(&text.Get(), path.Receive()), KEL_OK);
  auto info = enginetest::Create<repos::IAlbumInfo>(repos::kAlbumInfoCid);
  EXPECT_EQ(info->SetLocation(path.Get()), KEL_OK);
  EXPECT_EQ(info->SetCategoryId(-1), KEL_OK);
  kelcore::InterfacePtr<repos::IAlbum> album;
  EXPECT_EQ(m_repository->CreateAlbum(info.Get(), nullptr, album.Receive()), KEL_OK);
  return album;
}

std::vector<kelcore::InterfacePtr<repos::IPicture>> RepositoryFixture::Pictures(repos::IAlbum* album, uint32 set) {
  uint32 count = 0;
  repos::IPicture** array = nullptr;
  EXPECT_EQ(album->GetPictures(set, &count, &array), KEL_OK);
  std::vector<kelcore::InterfacePtr<repos::IPicture>> out;
  // The array's references pass to the caller: Adopt takes each one over without adding another,
  // and the array itself is freed separately below.
  for (uint32 i = 0; i < count; ++i) out.push_back(kelcore::InterfacePtr<repos::IPicture>::Adopt(array[i]));
  if (array) KEL_Free(array);
  return out;
}

void RepositoryFixture::SetShare(repos::IPicture* picture, bool shared) {
  ASSERT_EQ(picture->SetShare(shared ? 1 : 0), KEL_OK);
  ASSERT_EQ(picture->Commit(), KEL_OK);
}

// The arguments are the client size; the frame is added around it. AdjustWindowRectEx moves left
// and top below 0, so the window size is the difference of the edges. The caller has to destroy
// the window.
HWND RepositoryFixture::MakeTopLevel(int clientWidth, int clientHeight) {
  RECT frame = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  HWND window = CreateWindowExW(0, L"STATIC", L"thumbnails", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 10, 10,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
  return window;
}

qvresult ChangeRecorder::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (iid != repos::IRepositoryListener::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  *out = this;
  return KEL_OK;
}

// m_lock guards the list here and in Deltas(), so a change may arrive on another thread while a
// test reads.
qvresult ChangeRecorder::OnRepositoryChange(repos::IRepositoryDelta* delta) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_deltas.push_back(kelcore::InterfacePtr<repos::IRepositoryDelta>(delta));
  return KEL_OK;
}

std::vector<kelcore::InterfacePtr<repos::IRepositoryDelta>> ChangeRecorder::Deltas() {
  std::lock_guard<std::mutex> hold(m_lock);
  // Returns a copy made under the lock, which the caller can walk through after the lock is
  // released.
  return m_deltas;
}

int64 IdOf(repos::IResource* resource) {
  // A start value that shows up in the test's comparison if GetId writes nothing.
  int64 id = -2;
  EXPECT_EQ(resource->GetId(&id), KEL_OK);
  return id;
}

int32 ShareOf(repos::IRepository* repository, int64 pictureId) {
  kelcore::InterfacePtr<repos::IPicture> picture;
  EXPECT_EQ(repository->GetPicture(pictureId, picture.Receive()), KEL_OK);
  // Stays -1 when the picture is not found.
  int32 share = -1;
  if (picture) {
    EXPECT_EQ(picture->GetShare(&share), KEL_OK);
  }
  return share;
}

// The cell is in content coordinates and the result in client ones: a cell from 20 to 172 has its
// middle at 96, which a scroll of 50 puts at 46.
POINT CentreOf(const RECT& cell, int scroll) {
  return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 - scroll};
}

LPARAM PointParam(POINT point) { return MAKELPARAM(point.x, point.y); }

}  // namespace thumbtest
