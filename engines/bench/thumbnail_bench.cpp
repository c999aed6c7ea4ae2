// Measures the repository's thumbnail paths on a folder of pictures:
//
//   thumbnail_bench.exe <pictures> <profile> <threads> [<big album folder>]
//
// makes an album of <pictures> in a fresh repository in <profile>, then has
// <threads> threads get every picture's thumbnail once (the first visit:
// decoded from the file and cached), then again and again from the cache
// (the revisit, at least 1000 thumbnails). With a fourth argument it also
// makes an album of that folder and reports the private bytes the process
// holds with all its picture objects. Prints "key value" lines.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_album.h"
#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"
#include "repos/repository.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency.QuadPart;
}

// Committed private memory of the process, walked region by region (the
// process counters are not filled in everywhere).
size_t PrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

kelcore::InterfacePtr<qvILocalFile> FileAt(const wchar_t* path) {
  KEL::LocalWideString text(path);
  kelcore::InterfacePtr<qvILocalFile> file;
  KEL_NewFile(&text.Get(), 0, file.Receive());
  return file;
}

std::vector<kelcore::InterfacePtr<repos::IPicture>> PicturesOf(repos::IAlbum* album) {
  uint32 count = 0;
  repos::IPicture** array = nullptr;
  std::vector<kelcore::InterfacePtr<repos::IPicture>> out;
  if (!Check(album->GetPictures(repos::kPicturesAll, &count, &array), "GetPictures")) return out;
  for (uint32 i = 0; i < count; ++i) out.push_back(kelcore::InterfacePtr<repos::IPicture>::Adopt(array[i]));
  KEL_Free(array);
  return out;
}

// Seconds for `threads` threads to get `total` thumbnails, going round the list.
double Thumbnails(const std::vector<kelcore::InterfacePtr<repos::IPicture>>& pictures, size_t total, int threads,
                  std::atomic<int>& failures) {
  std::atomic<size_t> next{0};
  const double start = Now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < total;) {
        kelcore::InterfacePtr<image::IImage> image;
        if (KEL_FAILED(pictures[i % pictures.size()]->GetImage(repos::kImageThumbnail, image.Receive()))) ++failures;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  return Now() - start;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: thumbnail_bench <pictures> <profile> <threads> [<big album folder>]\n");
    return 2;
  }
  const int threads = _wtoi(argv[3]);
  qvIServiceManager* services = nullptr;
  if (!Check(KEL_Init(&services, nullptr, nullptr, nullptr, 0), "KEL_Init")) return 1;
  int status = 1;
  {
    kelcore::InterfacePtr<qvIProperties> directory;
    services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID, directory.ReceiveVoid());
    kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
    KEL_GetRegistrar(registrar.Receive());
    for (const char* name : {"kelaux.dll", "image.dll", "repos.dll"}) {
      kelcore::InterfacePtr<qvIFile> file;
      directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid());
      KEL::LocalString leaf(name);
      file->AppendNative(&leaf.Get());
      if (!Check(registrar->AutoRegister(file.Get()), name)) return 1;
    }
    kelcore::InterfacePtr<repos::IRepository> repository;
    KEL::CreateByCid(repos::kRepositoryCid, repository.Receive());
    if (!Check(repository->Open(FileAt(argv[2]).Get(), 0, 0), "Open")) return 1;

    kelcore::InterfacePtr<repos::IAlbum> album = AlbumOf(repository.Get(), argv[1]);
    std::vector<kelcore::InterfacePtr<repos::IPicture>> pictures;
    if (album) pictures = PicturesOf(album.Get());
    if (!pictures.empty()) {
      std::atomic<int> failures{0};
      const double first = Thumbnails(pictures, pictures.size(), threads, failures);
      const size_t revisits = pictures.size() * ((1000 + pictures.size() - 1) / pictures.size());
      const double again = Thumbnails(pictures, revisits, threads, failures);
      std::printf("pictures %zu\nthreads %d\n", pictures.size(), threads);
      std::printf("first_visit_ms_per_thumbnail %.2f\n", first * 1000.0 / pictures.size());
      std::printf("revisit_thumbnails_per_second %.0f\n", revisits / again);
      std::printf("failures %d\n", failures.load());
      status = failures.load() ? 1 : 0;
    }
    if (argc > 4 && status == 0) {
      const size_t before = PrivateBytes();
      kelcore::InterfacePtr<repos::IAlbum> big = AlbumOf(repository.Get(), argv[4]);
      std::vector<kelcore::InterfacePtr<repos::IPicture>> held;
      if (big) held = PicturesOf(big.Get());
      std::printf("big_album_pictures %zu\n", held.size());
      std::printf("big_album_private_mb %.1f\n", PrivateBytes() / (1024.0 * 1024.0));
      std::printf("big_album_added_mb %.1f\n", (PrivateBytes() - before) / (1024.0 * 1024.0));
    }
    pictures.clear();
    album.Reset();
    repository->Close(0);
  }
  KEL_Shutdown(services);
  return status;
}
