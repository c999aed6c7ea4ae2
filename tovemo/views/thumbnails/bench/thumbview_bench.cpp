// Measures a thumbnail grid on a real repository, the way the album view
// uses it:
//
//   thumbview_bench.exe <album folder> <profile> <corrupt folder> [<big album folder>]
//
// binds an album of <album folder> to a grid of 760 x 560 pixels and times
// the first screen (every visible thumbnail in) on the first visit, when the
// thumbnails are decoded from the files, and on a revisit, when they come
// from the repository's cache; then binds the album of <corrupt folder>
// (with a picture that cannot be decoded on its first screen) and times how
// long the process keeps using the processor; with a fourth argument it binds
// an album of that folder and reports the private bytes of the process.
// Prints "key value" lines.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"
#include "repos/repository.h"
#include "test_host.h"
#include "thumb_view_pane_window.h"
#include "ui_palette.h"
#include "winkit/message_loop.h"
#include "winkit/window_module.h"

namespace {

// Any message ends a wait at once; the time-out only bounds the wait, and a
// short one would make the benchmark's own polling count as the process's
// processor time.
constexpr DWORD kPumpWaitMs = 50;

double Now() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / frequency.QuadPart;
}

double CpuMs() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ms = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

size_t PrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

bool Check(qvresult rv, const char* what) {
  if (KEL_SUCCEEDED(rv)) return true;
  std::fprintf(stderr, "%s failed: 0x%08x\n", what, static_cast<unsigned>(rv));
  return false;
}

void Register(qvIComponentRegistrar* registrar, qvIProperties* directory, const char* name) {
  kelcore::InterfacePtr<qvIFile> file;
  directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid());
  KEL::LocalString leaf(name);
  file->AppendNative(&leaf.Get());
  Check(registrar->AutoRegister(file.Get()), name);
}

kelcore::InterfacePtr<repos::IAlbum> AlbumOf(repos::IRepository* repository, const wchar_t* folder) {
  kelcore::InterfacePtr<IPathService> paths;
  KEL::ServiceByCid(KEL_PATH_SERVICE_CID, paths.Receive());
  KEL::LocalWideString wide(folder);
  KEL::LocalString text;
  KEL_WStringToString(&wide.Get(), KEL_ENCODING_UTF8, text.Ptr());
  kelcore::InterfacePtr<IPath> path;
  kelcore::InterfacePtr<repos::IAlbumInfo> info;
  kelcore::InterfacePtr<repos::IAlbum> album;
  if (!Check(paths->CreateFromString(&text.Get(), path.Receive()), "path")) return album;
  KEL::CreateByCid(repos::kAlbumInfoCid, info.Receive());
  info->SetLocation(path.Get());
  Check(repository->CreateAlbum(info.Get(), nullptr, album.Receive()), "CreateAlbum");
  return album;
}

void Pump(winkit::MessageLoop& loop) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!loop.PreTranslateMessage(&message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// Binds the album and pumps until the grid reports its first screen; its
// time. *bindMs: how long the binding itself took (the items made, laid out
// and painted once, the requests queued).
double FirstScreen(winkit::MessageLoop& loop, tovemo::ThumbViewPaneWindow& grid, repos::IAlbum* album,
                   double* bindMs = nullptr) {
  const double bindStart = Now();
  grid.SetAlbum(album);
  const double start = Now();
  if (bindMs) *bindMs = start - bindStart;
  while (grid.FirstScreenMs() < 0 && Now() - start < 60000) {
    Pump(loop);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpWaitMs, QS_ALLINPUT);
  }
  return grid.FirstScreenMs();
}

void PumpFor(winkit::MessageLoop& loop, double ms) {
  const double start = Now();
  while (Now() - start < ms) {
    Pump(loop);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpWaitMs, QS_ALLINPUT);
  }
}

int Run(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: thumbview_bench <album folder> <profile> <corrupt folder> [<big album folder>]\n");
    return 2;
  }
  qvIServiceManager* services = nullptr;
  if (!Check(KEL_Init(&services, nullptr, nullptr, nullptr, 0), "KEL_Init")) return 1;
  {
    kelcore::InterfacePtr<qvIProperties> directory;
    services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID, directory.ReceiveVoid());
    kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
    KEL_GetRegistrar(registrar.Receive());
    for (const char* name : {"kelaux.dll", "db.dll", "image.dll", "repos.dll"}) Register(registrar.Get(), directory.Get(), name);

    HMODULE skinpak = LoadLibraryExW(L"skinpak.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    winkit::WindowModule().SetResourceInstance(skinpak);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    winkit::MessageLoop loop;
    winkit::WindowModule().AddMessageLoop(&loop);

    kelcore::InterfacePtr<repos::IRepository> repository;
    KEL::CreateByCid(repos::kRepositoryCid, repository.Receive());
    KEL::LocalWideString profilePath(reinterpret_cast<const char16*>(argv[2]));
    kelcore::InterfacePtr<qvILocalFile> profile;
    KEL_NewFile(&profilePath.Get(), 0, profile.Receive());
    if (!Check(repository->Open(profile.Get(), 0, 0), "Open")) return 1;

    const double scanStart = Now();
    kelcore::InterfacePtr<repos::IAlbum> album = AlbumOf(repository.Get(), argv[1]);
    if (!album) return 1;
    std::printf("album_scan_ms %.0f\n", Now() - scanStart);
    uint32 count = 0;
    album->GetPictureCount(repos::kPicturesAll, &count);
    std::printf("album_pictures %u\n", count);

    RECT frame = {0, 0, 760 + GetSystemMetrics(SM_CXVSCROLL), 560};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND top = CreateWindowExW(0, L"STATIC", L"thumbview bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                               0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
    tovemo::UiPalette palette;
    palette.LoadFixedColours();
    palette.LoadSystemColoursAndFonts(top);
    testsupport::TestHost host;
    host.SetPalette(&palette);
    host.SetRepository(repository.Get());
    tovemo::ThumbViewPaneWindow grid(host, false);
    RECT client;
    GetClientRect(top, &client);
    grid.Create(top, &client, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPSIBLINGS);

    double bind = 0;
    const double first = FirstScreen(loop, grid, album.Get(), &bind);
    const tovemo::VisibleRange visible = grid.Visible();
    std::printf("first_screen_thumbnails %u\n", static_cast<unsigned>(visible.m_end - visible.m_first));
    std::printf("first_visit_ms %.0f\n", first);
    std::printf("first_visit_bind_ms %.1f\n", bind);
    // Let the loaders finish the rows around the screen too, then leave and come back.
    PumpFor(loop, 1500);
    grid.SetAlbum(nullptr);
    Pump(loop);
    const double again = FirstScreen(loop, grid, album.Get(), &bind);
    std::printf("revisit_ms %.0f\n", again);
    std::printf("revisit_bind_ms %.1f\n", bind);

    kelcore::InterfacePtr<repos::IAlbum> corrupt = AlbumOf(repository.Get(), argv[3]);
    if (corrupt) {
      grid.SetAlbum(corrupt.Get());
      const double start = Now();
      // Idle: less than 2 % of one processor over 500 ms.
      double idleAt = -1, lastCpu = CpuMs(), lastTime = Now();
      while (Now() - start < 15000) {
        PumpFor(loop, 100);
        const double cpu = CpuMs(), time = Now();
        if (time - lastTime >= 500) {
          if ((cpu - lastCpu) / (time - lastTime) < 0.02) {
            idleAt = lastTime - start;
            break;
          }
          lastCpu = cpu;
          lastTime = time;
        }
      }
      std::printf("corrupt_cpu_idle_after_ms %.0f\n", idleAt);
    }

    if (argc > 4) {
      grid.SetAlbum(nullptr);
      kelcore::InterfacePtr<repos::IAlbum> big = AlbumOf(repository.Get(), argv[4]);
      if (big) {
        const size_t before = PrivateBytes();
        const double bigFirst = FirstScreen(loop, grid, big.Get());
        PumpFor(loop, 1000);
        std::printf("big_album_pictures %u\n", static_cast<unsigned>(grid.ItemCount()));
        std::printf("big_album_first_screen_ms %.0f\n", bigFirst);
        std::printf("big_album_private_mb %.1f\n", PrivateBytes() / 1048576.0);
        std::printf("big_album_grid_mb %.1f\n", (static_cast<double>(PrivateBytes()) - before) / 1048576.0);
      }
    }
    grid.SetAlbum(nullptr);
    DestroyWindow(top);
    host.SetRepository(nullptr);
    winkit::WindowModule().RemoveMessageLoop();
    repository->Close(0);
  }
  KEL_Shutdown(services);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    return Run(argc, argv);
  } catch (...) {
    std::fprintf(stderr, "failed: 0x%08x\n", static_cast<unsigned>(KEL::ResultFromException()));
    return 1;
  }
}
