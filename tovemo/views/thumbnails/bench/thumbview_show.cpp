// Shows the thumbnail view of an album folder in a plain frame, to look at
// it (and take screenshots) outside the program:
//
//   thumbview_show.exe <album folder> <profile> <seconds> [<every n-th shared>]
//
// makes the album in a fresh repository in <profile>, shares every n-th
// picture (default 3), shows the view with its header toolbar and selects a
// few pictures of the unshared grid; closes after <seconds>.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"
#include "repos/repository.h"
#include "test_host.h"
#include "thumb_messages.h"
#include "view_messages.h"
#include "thumb_view_window.h"
#include "ui_palette.h"
#include "winkit/message_loop.h"
#include "winkit/toolbar.h"
#include "winkit/window_impl.h"
#include "winkit/window_module.h"

namespace {

// Height in pixels of the strip above the view. The toolbar starts 2 pixels down and is 26 high,
// which leaves 2 below it.
constexpr int kHeaderHeight = 30;

// Plays the album frame: the header toolbar at the top, the view below.
class ShowFrame : public winkit::WindowImpl<ShowFrame> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoThumbViewShowFrame", 0, COLOR_BTNFACE + 1, IDC_ARROW, 0}; }
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      // The view asks its parent for the toolbar: wParam is the toolbar resource, and the window
      // handle goes back as the message result, null when it could not be made.
      case tovemo::WM_CREATEHEADERTOOLBAR:
        m_toolbar = winkit::CreateToolbarFromResource(window, static_cast<UINT>(wParam),
                                                      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE |
                                                          CCS_NODIVIDER);
        if (m_toolbar) {
          SendMessageW(m_toolbar, TB_SETEXTENDEDSTYLE, 0, 0x89);
          MoveWindow(m_toolbar, 4, 2, 400, kHeaderHeight - 4, TRUE);
        }
        result = reinterpret_cast<LRESULT>(m_toolbar);
        return true;
      case WM_SIZE:
        // WM_SIZE can arrive while the frame is being created, before Run has set m_view. A client
        // area 700 pixels high gives the view 670.
        if (m_view) MoveWindow(m_view, 0, kHeaderHeight, LOWORD(lParam), HIWORD(lParam) - kHeaderHeight, TRUE);
        result = 0;
        return true;
      case WM_NOTIFY:
        // The view's toolbar changed: lay it out again, as a frame does.
        if (m_toolbar && reinterpret_cast<NMHDR*>(lParam)->code == tovemo::kViewHeaderChanged) {
          // Handled here and not passed on, as only the frame has to react to it.
          SendMessageW(m_toolbar, TB_AUTOSIZE, 0, 0);
          result = 0;
          return true;
        }
        // Notifications that are not handled above share the forwarding with commands.
        [[fallthrough]];
      case WM_COMMAND:
        // Commands all go to the view, but notifications only when they come from the toolbar. The
        // message is tested first because lParam points to an NMHDR for WM_NOTIFY only.
        if (m_view && (message == WM_COMMAND || reinterpret_cast<NMHDR*>(lParam)->hwndFrom == m_toolbar)) {
          result = SendMessageW(m_view, message, wParam, lParam);
          return true;
        }
        return false;
      // Posts the WM_QUIT that ends the message loop in Run.
      case WM_DESTROY:
        PostQuitMessage(0);
        return false;
      default:
        return false;
    }
  }
  HWND m_toolbar = nullptr;
  HWND m_view = nullptr;
};

// Timer procedure for the end of the run: destroying the frame leads to its WM_DESTROY, and so to
// the end of the message loop.
void CALLBACK CloseFrame(HWND window, UINT, UINT_PTR, DWORD) { DestroyWindow(window); }

// The folder name goes from UTF-16 to UTF-8, then into a path object, which becomes the location
// of the album info that the repository creates the album from.
kelcore::InterfacePtr<repos::IAlbum> AlbumOf(repos::IRepository* repository, const wchar_t* folder) {
  kelcore::InterfacePtr<IPathService> paths;
  KEL::ServiceByCid(KEL_PATH_SERVICE_CID, paths.Receive());
  KEL::LocalWideString wide(reinterpret_cast<const char16*>(folder));
  KEL::LocalString text;
  KEL_WStringToString(&wide.Get(), KEL_ENCODING_UTF8, text.Ptr());
  kelcore::InterfacePtr<IPath> path;
  kelcore::InterfacePtr<repos::IAlbumInfo> info;
  kelcore::InterfacePtr<repos::IAlbum> album;
  KEL::CheckResult(paths->CreateFromString(&text.Get(), path.Receive()));
  KEL::CreateByCid(repos::kAlbumInfoCid, info.Receive());
  info->SetLocation(path.Get());
  KEL::CheckResult(repository->CreateAlbum(info.Get(), nullptr, album.Receive()));
  return album;
}

int Run(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: thumbview_show <album folder> <profile> <seconds> [<every n-th shared>]\n");
    return 2;
  }
  // _wtoi gives 0 for text that is not a number. With 0 or less nothing is shared, and the test in
  // the loop below also keeps the remainder from dividing by 0.
  const int every = argc > 4 ? _wtoi(argv[4]) : 3;
  qvIServiceManager* services = nullptr;
  KEL::CheckResult(KEL_Init(&services, nullptr, nullptr, nullptr, 0));
  {
    // The component pointers, the view and the frame live in this inner block, so that they are
    // gone before KEL_Shutdown.
    kelcore::InterfacePtr<qvIProperties> directory;
    services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID, directory.ReceiveVoid());
    kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
    KEL_GetRegistrar(registrar.Receive());
    // The component libraries are registered before the repository and the album info are created
    // by their class ids below.
    for (const char* name : {"kelaux.dll", "db.dll", "image.dll", "repos.dll"}) {
      kelcore::InterfacePtr<qvIFile> file;
      directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid());
      KEL::LocalString leaf(name);
      file->AppendNative(&leaf.Get());
      KEL::CheckResult(registrar->AutoRegister(file.Get()));
    }
    // Loaded as a data file: its resources can be read, but none of its code runs. Set before the
    // view is made, since the frame builds the toolbar from a resource.
    winkit::WindowModule().SetResourceInstance(LoadLibraryExW(L"skinpak.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE));
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    winkit::MessageLoop loop;
    winkit::WindowModule().AddMessageLoop(&loop);

    kelcore::InterfacePtr<repos::IRepository> repository;
    KEL::CreateByCid(repos::kRepositoryCid, repository.Receive());
    KEL::LocalWideString profilePath(reinterpret_cast<const char16*>(argv[2]));
    kelcore::InterfacePtr<qvILocalFile> profile;
    KEL_NewFile(&profilePath.Get(), 0, profile.Receive());
    KEL::CheckResult(repository->Open(profile.Get(), 0, 0));
    kelcore::InterfacePtr<repos::IAlbum> album = AlbumOf(repository.Get(), argv[1]);
    uint32 count = 0;
    repos::IPicture** pictures = nullptr;
    // The caller owns both the array and a reference to each picture: the loop releases the
    // pictures, and KEL_Free then frees the array.
    KEL::CheckResult(album->GetPictures(repos::kPicturesAll, &count, &pictures));
    for (uint32 i = 0; i < count; ++i) {
      // With the default of 3 the pictures 0, 3, 6 and 9 of ten are shared, so six stay in the
      // unshared grid.
      if (every > 0 && i % every == 0) {
        pictures[i]->SetShare(1);
        pictures[i]->Commit();
      }
      pictures[i]->Release();
    }
    KEL_Free(pictures);

    ShowFrame frame;
    RECT rect = {0, 0, 800, 700};
    // Made without WS_VISIBLE and shown further down, when the view is in place and bound to the
    // album.
    frame.Create(nullptr, &rect, L"Thumbnails", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    tovemo::UiPalette palette;
    palette.LoadFixedColours();
    palette.LoadSystemColoursAndFonts(frame.Handle());
    testsupport::TestHost host;
    host.SetPalette(&palette);
    host.SetRepository(repository.Get());
    tovemo::ThumbViewWindow view(host);
    RECT client;
    GetClientRect(frame.Handle(), &client);
    client.top = kHeaderHeight;
    // m_view is set only when Create returns, so until then the frame neither sizes the view nor
    // forwards messages to it.
    frame.m_view = view.Create(frame.Handle(), client, 1);
    view.SetResource(album.Get());
    ShowWindow(frame.m_view, SW_SHOW);
    ShowWindow(frame.Handle(), SW_SHOW);
    // Nothing in ShowFrame activates the view, so it is done by hand.
    SendMessageW(frame.m_view, tovemo::WM_ACTIVATEVIEW, 0, 0);
    UpdateWindow(frame.Handle());
    // Empties the queue, so that messages left by the binding and the activation are handled
    // before the cell positions are read.
    for (MSG pending; PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&pending);
    // A few pictures of the unshared grid selected, as a user would with Ctrl.
    tovemo::ThumbViewPaneWindow& unshared = view.UnsharedGrid();
    // Positions past the end are skipped. Four pictures with the default of 3 leave two unshared,
    // so only position 1 is clicked.
    for (size_t i : {size_t(1), size_t(3)}) {
      if (i >= unshared.ItemCount()) continue;
      const RECT cell = unshared.Item(i).m_cell;
      const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
      SendMessageW(unshared.Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at);
      SendMessageW(unshared.Handle(), WM_LBUTTONUP, MK_CONTROL, at);
    }
    // Seconds to milliseconds: 5 gives 5000. Text that is not a number gives 0, which SetTimer
    // raises to its minimum, so the frame closes almost at once.
    SetTimer(frame.Handle(), 1, static_cast<UINT>(_wtoi(argv[3]) * 1000), &CloseFrame);
    MSG message;
    // Stops at WM_QUIT (0) and also on an error (-1), which a plain test for nonzero would take
    // for a message.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (!loop.PreTranslateMessage(&message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    // The host lets go of the repository before it is closed.
    host.SetRepository(nullptr);
    winkit::WindowModule().RemoveMessageLoop();
    repository->Close(0);
  }
  KEL_Shutdown(services);
  return 0;
}

}  // namespace

// Exit codes: 0 after a normal run, 2 for too few arguments, 1 when an exception ended the run.
int wmain(int argc, wchar_t** argv) {
  try {
    return Run(argc, argv);
  } catch (...) {
    std::fprintf(stderr, "failed: 0x%08x\n", static_cast<unsigned>(KEL::ResultFromException()));
    return 1;
  }
}
