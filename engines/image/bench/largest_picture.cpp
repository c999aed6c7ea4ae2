// What the largest allowed pictures cost (a measuring program, not a test):
//
//   largest_picture.exe [<folder for the pictures>]
//
// makes square pictures at the pixel ceiling of 32-bit processes and, when
// it differs, at this process's own (a JPEG of the module's encoder and a
// PNG of the platform's), then decodes each at its own size, into a
// 1600 x 1200 view and into a 120 x 120 thumbnail, and tries one row past
// the ceiling. For each it prints the result, the milliseconds and the
// address space the call took at its peak beyond what was in use before
// (sampled every millisecond: reserved and committed regions, which is what
// a 32-bit process runs out of).
#include <windows.h>
#include <wincodec.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"

namespace {

// Reserved and committed bytes of the process.
uint64 AddressSpaceInUse() {
  // Walks the address space from address 0, one region at a time. VirtualQuery fails past the last
  // user address, which ends the loop. A region at 0x10000 of 0x1000 bytes makes 0x11000 the next
  // query.
  uint64 total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State != MEM_FREE) total += region.RegionSize;
  }
  return total;
}

// The largest address space in use while it is alive, sampled on a thread.
class PeakSampler {
 public:
  // The baseline is taken before the thread exists, so the sampler's own stack counts towards the
  // peak. Starting m_peak at the baseline keeps the unsigned subtraction in Stop from going below
  // zero.
  PeakSampler() : m_before(AddressSpaceInUse()), m_peak(m_before) {
    // Started in the body, when all members are initialised, because Run uses them at once. If no
    // thread can be created the handle stays null and Stop reports 0 MB.
    m_thread = CreateThread(nullptr, 0, &PeakSampler::Run, this, 0, nullptr);
  }
  // The thread holds a pointer to this object, so it must have ended before the members go away.
  ~PeakSampler() { Stop(); }
  // The peak beyond the start, in MB.
  double Stop() {
    // The handle is cleared after the join, so a second call, such as the destructor's, skips the
    // wait and returns the same figure.
    if (m_thread) {
      m_stop = true;
      WaitForSingleObject(m_thread, INFINITE);
      CloseHandle(m_thread);
      m_thread = nullptr;
    }
    return static_cast<double>(m_peak - m_before) / (1024.0 * 1024.0);
  }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* sampler = static_cast<PeakSampler*>(self);
    while (!sampler->m_stop) {
      uint64 now = AddressSpaceInUse();
      // Once the thread runs it is the sole writer of m_peak, so a separate compare and store
      // loses no update.
      if (now > sampler->m_peak) sampler->m_peak = now;
      Sleep(1);
    }
    return 0;
  }

  // Must stay declared before m_peak: members are initialised in declaration order, and m_peak
  // copies this value.
  uint64 m_before;
  std::atomic<uint64> m_peak;
  std::atomic<bool> m_stop{false};
  HANDLE m_thread = nullptr;
};

bool Check(qvresult rv, const char* what) {
  if (KEL_SUCCEEDED(rv)) return true;
  std::fprintf(stderr, "%s failed: 0x%08x\n", what, static_cast<unsigned>(rv));
  return false;
}

bool WriteFileBytes(const std::wstring& path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as a failure too, so a truncated picture is not measured.
  const bool done = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  CloseHandle(file);
  return done;
}

// A gradient with a little texture, so the files are of a realistic size.
void Paint(image::IImage* picture, uint32 side) {
  // The loop below relies on 32-bit pixels in rows of exactly side pixels with no padding, which
  // is how Run creates the picture.
  void* bits = nullptr;
  picture->GetBits(&bits);
  auto* pixels = static_cast<uint32*>(bits);
  for (uint32 y = 0; y < side; ++y) {
    for (uint32 x = 0; x < side; ++x) {
      // The shift keeps the top four bits, so noise is 0 to 15 and the XOR alters just the low
      // four bits of a channel. With side 1000, x 500 and noise 15, red is 127 ^ 15 = 112. The
      // gradients peak at 254 and 253, so no channel spills into its neighbour.
      const uint32 noise = (x * 2654435761u ^ y * 40503u) >> 28;
      const uint32 r = (x * 255 / side) ^ noise, g = (y * 255 / side) ^ noise, b = ((x + y) * 127 / side) ^ noise;
      pixels[static_cast<size_t>(y) * side + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
}

// Needs COM initialised on the calling thread, which Run does before it gets here.
bool SavePng(image::IImage* picture, uint32 side, const std::wstring& path) {
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory))))
    return false;
  bool done = false;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  void* bits = nullptr;
  picture->GetBits(&bits);
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // The chain stops at the first failure and leaves the later pointers null, which is why each
  // release below is guarded.
  if (SUCCEEDED(factory->CreateStream(&stream)) && SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
      SUCCEEDED(frame->SetSize(side, side)) && SUCCEEDED(frame->SetPixelFormat(&format))) {
    done = true;
    // In bands, so the encoder takes no copy of the whole.
    const UINT band = 256;
    for (UINT y = 0; y < side && done; y += band) {
      // The last band may be shorter: a side of 1000 gives three bands of 256 rows and one of 232.
      const UINT rows = side - y < band ? side - y : band;
      done = SUCCEEDED(frame->WritePixels(rows, side * 4, side * 4 * rows,
                                          static_cast<BYTE*>(bits) + static_cast<size_t>(y) * side * 4));
    }
    // The frame has to be committed before the encoder, or the file is not completed.
    done = done && SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  }
  if (frame) frame->Release();
  if (encoder) encoder->Release();
  if (stream) stream->Release();
  factory->Release();
  return done;
}

struct Picture {
  std::string name;
  std::wstring path;
};

// A box of 0 x 0 asks for the picture's own size. The picture is read from its file, so the
// figures include the reading.
void Measure(image::IImageService* service, const Picture& picture, uint32 boxWidth, uint32 boxHeight,
             const char* what) {
  kelcore::InterfacePtr<qvILocalFile> file;
  KEL::LocalWideString text(picture.path.c_str());
  if (KEL_FAILED(KEL_NewFile(&text.Get(), 0, file.Receive()))) return;
  kelcore::InterfacePtr<image::IImage> out;
  // Created after the file object and just before the call, so that earlier allocations fall into
  // the baseline.
  PeakSampler sampler;
  const ULONGLONG start = GetTickCount64();
  // The result is printed rather than checked, because a refusal is a valid outcome here. Without
  // a picture the size is printed as 0 x 0.
  qvresult rv = service->Scale(file.Get(), boxWidth, boxHeight, image::kFilterGood, image::kScaleKeepAspect, 0,
                               out.Receive());
  const double ms = static_cast<double>(GetTickCount64() - start);
  uint32 w = 0, h = 0;
  if (out) {
    out->GetWidth(&w);
    out->GetHeight(&h);
  }
  // The sampler keeps a maximum, so releasing the picture before it stops does not lower the peak.
  out.Reset();
  const double peak = sampler.Stop();
  std::printf("%-28s %-16s 0x%08x %6u x %-6u %8.0f ms %8.0f MB\n", picture.name.c_str(), what,
              static_cast<unsigned>(rv), w, h, ms, peak);
}

int Run(int argc, wchar_t** argv) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = argc > 1 ? std::wstring(argv[1]) : std::wstring(temp);

  qvIServiceManager* services = nullptr;
  if (!Check(KEL_Init(&services, nullptr, nullptr, nullptr, 0), "KEL_Init")) return 1;
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  {
    // This block makes the interface pointers release their objects before CoUninitialize and
    // KEL_Shutdown run below it.
    kelcore::InterfacePtr<qvIProperties> directory;
    services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID, directory.ReceiveVoid());
    kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
    KEL_GetRegistrar(registrar.Receive());
    kelcore::InterfacePtr<qvIFile> module;
    directory->Get("CurProcD", qvIFile::kIID, module.ReceiveVoid());
    KEL::LocalString leaf("image.dll");
    module->AppendNative(&leaf.Get());
    // The module has to be registered before its service can be looked up by CID.
    if (!Check(registrar->AutoRegister(module.Get()), "registering image.dll")) return 1;
    kelcore::InterfacePtr<image::IImageService> service;
    KEL::ServiceByCid(image::kImageServiceCid, service.Receive());
    kelcore::InterfacePtr<image::IImageCodec> codec;
    service->QueryInterface(image::IImageCodec::kIID, codec.ReceiveVoid());

    std::printf("process of %u bits: ceiling %u pixels (32-bit processes: %u); address space in use %.0f MB\n",
                static_cast<unsigned>(sizeof(void*) * 8), image::kMaxImagePixels, image::kMaxImagePixels32,
                static_cast<double>(AddressSpaceInUse()) / (1024.0 * 1024.0));
    std::vector<uint32> ceilings = {image::kMaxImagePixels32};
    // When both ceilings are equal the list keeps one entry, so the same pictures are not measured
    // twice.
    if (image::kMaxImagePixels != image::kMaxImagePixels32) ceilings.push_back(image::kMaxImagePixels);
    for (uint32 ceiling : ceilings) {
      // A ceiling of 100,000,000 pixels, for example, would give a side of 10,000.
      const uint32 side = static_cast<uint32>(std::lround(std::sqrt(static_cast<double>(ceiling))));
      std::vector<Picture> pictures;
      {
        // The source picture lives only in this block. It is released before the measurements, so
        // its pixels do not take address space from the decoding.
        kelcore::InterfacePtr<image::IImage> source;
        if (!Check(service->CreateImage(side, side, 32, 0, 0, 0, source.Receive()), "CreateImage")) return 1;
        Paint(source.Get(), side);
        void* data = nullptr;
        uint32 size = 0;
        // The side is part of the name, so the pictures of two ceilings do not overwrite each
        // other. They stay in the folder after the run.
        const std::wstring jpeg = folder + L"\\largest-" + std::to_wstring(side) + L".jpg";
        const std::wstring png = folder + L"\\largest-" + std::to_wstring(side) + L".png";
        if (!Check(codec->EncodeJpeg(source.Get(), 90, &data, &size), "EncodeJpeg") ||
            !Check(WriteFileBytes(jpeg, data, size) ? KEL_OK : KEL_E_FAIL, "writing the JPEG"))
          return 1;
        // The encoder hands its buffer over to the caller, who frees it with KEL_Free once the
        // file is written.
        KEL_Free(data);
        if (!Check(SavePng(source.Get(), side, png) ? KEL_OK : KEL_E_FAIL, "writing the PNG")) return 1;
        const std::string name = std::to_string(side) + " x " + std::to_string(side);
        pictures.push_back({name + " JPEG", jpeg});
        pictures.push_back({name + " PNG", png});
      }
      for (const Picture& picture : pictures) {
        Measure(service.Get(), picture, 0, 0, "own size");
        Measure(service.Get(), picture, 1600, 1200, "1600 x 1200");
        Measure(service.Get(), picture, 120, 120, "120 x 120");
      }
    }
    // One row past this process's ceiling, claimed by a PNG header: refused
    // before anything is decoded.
    const uint32 rows = image::kMaxImagePixels / image::kMaxImageSide + 1;
    // PNG stores width and height with the most significant byte first, hence the shifts: 1000
    // becomes 0, 0, 3, 232.
    const uint8 header[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                            static_cast<uint8>(image::kMaxImageSide >> 24), static_cast<uint8>(image::kMaxImageSide >> 16),
                            static_cast<uint8>(image::kMaxImageSide >> 8), static_cast<uint8>(image::kMaxImageSide),
                            static_cast<uint8>(rows >> 24), static_cast<uint8>(rows >> 16), static_cast<uint8>(rows >> 8),
                            static_cast<uint8>(rows), 8, 6, 0, 0, 0, 0, 0, 0, 0};
    const std::wstring past = folder + L"\\largest-past.png";
    if (!Check(WriteFileBytes(past, header, sizeof header) ? KEL_OK : KEL_E_FAIL, "writing the header")) return 1;
    Measure(service.Get(), {std::to_string(image::kMaxImageSide) + " x " + std::to_string(rows) + " PNG header", past},
            0, 0, "own size");
  }
  CoUninitialize();
  KEL_Shutdown(services);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Catches C++ exceptions such as a failed allocation in a string or vector, and turns them into
  // exit code 1.
  try {
    return Run(argc, argv);
  } catch (...) {
    std::fprintf(stderr, "failed\n");
    return 1;
  }
}
