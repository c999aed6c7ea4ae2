// Where the time of one grid thumbnail goes, stage by stage (a measuring
// program, not a test):
//
//   thumbnail_stages.exe <pictures folder> <profile> [<count>]
//
// takes the first <count> (default 12) JPEGs of the folder and times, each
// on its own and one picture at a time: reading the file (whole into a new
// buffer, through one reused 256 KB buffer as the decoder reads it, and
// mapped), with what fresh memory costs per MB; the coefficients alone
// (the entropy decoding, though into whole-picture arrays); the decoding at
// the picture's own size, and at the DCT scale the thumbnail box chooses
// with libjpeg's default settings and with the fast ones (no fancy
// upsampling, the fast integer IDCT, no block smoothing), each also with
// the output left in YCbCr so the colour conversion shows apart; the
// area-average scaling of that reduced picture into the grid's 120 x 120
// box; the encoding of the cached JPEG (quality 85); the bitmap the grid
// draws (CreateDIBitmap). Then the image module's whole file-to-thumbnail
// call, the repository's thumbnail on a first visit (decoded, encoded and
// written to its image cache) and on a revisit, and what writing an image
// to the cache costs. It also reports how far the fast settings move the
// finished thumbnail (largest and mean difference of a colour byte).
// Prints "key value" lines (medians in milliseconds).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"
#include "repos/repository.h"

namespace {

constexpr uint32 kBox = 120;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / frequency.QuadPart;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool Check(qvresult rv, const char* what) {
  if (KEL_SUCCEEDED(rv)) return true;
  std::fprintf(stderr, "%s failed: 0x%08x\n", what, static_cast<unsigned>(rv));
  return false;
}

std::vector<uint8> ReadWhole(const std::wstring& path) {
  std::vector<uint8> data;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return data;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size)) {
    data.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr)) got = 0;
    data.resize(got);
  }
  CloseHandle(file);
  return data;
}

// libjpeg's default error handling ends the process; these pictures are
// the benchmark's own and decode.
struct Decoder {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  Decoder(const std::vector<uint8>& data) {
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
  }
  ~Decoder() { jpeg_destroy_decompress(&cinfo); }
};

// The file through one reused buffer of `chunk` bytes, as the decoder's
// file source reads it.
size_t ReadChunked(const std::wstring& path, std::vector<uint8>& buffer) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  size_t total = 0;
  DWORD got = 0;
  while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got) total += got;
  CloseHandle(file);
  return total;
}

// The file mapped, every page touched once.
size_t ReadMapped(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size;
  GetFileSizeEx(file, &size);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  size_t sum = 0;
  if (mapping) {
    const auto* view = static_cast<const uint8*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    if (view) {
      for (LONGLONG i = 0; i < size.QuadPart; i += 4096) sum += view[i];
      UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
  }
  CloseHandle(file);
  return sum;
}

// Milliseconds to commit and first touch `bytes` of fresh memory.
double FreshMemoryMs(size_t bytes) {
  const double start = Now();
  auto* block = static_cast<volatile uint8*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!block) return -1;
  for (size_t i = 0; i < bytes; i += 4096) block[i] = 1;
  const double ms = Now() - start;
  VirtualFree(const_cast<uint8*>(block), 0, MEM_RELEASE);
  return ms;
}

// The coefficients only (jpeg_read_coefficients keeps them all in memory);
// the bytes of those arrays in *arrayBytes.
void EntropyOnly(const std::vector<uint8>& data, size_t* arrayBytes) {
  Decoder decoder(data);
  jpeg_read_coefficients(&decoder.cinfo);
  *arrayBytes = 0;
  for (int c = 0; c < decoder.cinfo.num_components; ++c) {
    const jpeg_component_info& component = decoder.cinfo.comp_info[c];
    *arrayBytes += static_cast<size_t>(component.width_in_blocks) * component.height_in_blocks * sizeof(JBLOCK);
  }
  jpeg_finish_decompress(&decoder.cinfo);
}

// The whole picture at its own size, row by row into one reused row.
void FullScale(const std::vector<uint8>& data) {
  Decoder decoder(data);
  decoder.cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&decoder.cinfo);
  std::vector<uint8> row(static_cast<size_t>(decoder.cinfo.output_width) * 4);
  while (decoder.cinfo.output_scanline < decoder.cinfo.output_height) {
    JSAMPROW at = row.data();
    jpeg_read_scanlines(&decoder.cinfo, &at, 1);
  }
  jpeg_finish_decompress(&decoder.cinfo);
}

const char* SubsamplingOf(const std::vector<uint8>& data) {
  Decoder decoder(data);
  const jpeg_component_info& luma = decoder.cinfo.comp_info[0];
  if (decoder.cinfo.num_components != 3) return "other";
  if (luma.h_samp_factor == 1 && luma.v_samp_factor == 1) return "4:4:4";
  if (luma.h_samp_factor == 2 && luma.v_samp_factor == 1) return "4:2:2";
  if (luma.h_samp_factor == 2 && luma.v_samp_factor == 2) return "4:2:0";
  return "other";
}

struct Options {
  bool fast = false;
  bool ycc = false;  // leave the colours as they are in the file
};

// Decodes at the eighths that cover the box; the reduced picture's rows in
// BGRA (or its YCbCr bytes), its size in *width x *height.
std::vector<uint8> Reduced(const std::vector<uint8>& data, const Options& options, uint32* width, uint32* height,
                           unsigned* eighths) {
  Decoder decoder(data);
  jpeg_decompress_struct& cinfo = decoder.cinfo;
  // The picture fitted into the box, then the fewest eighths that cover it.
  const uint32 longer = std::max(cinfo.image_width, cinfo.image_height);
  const uint32 fitWidth = longer > kBox ? std::max(1u, cinfo.image_width * kBox / longer) : cinfo.image_width;
  const uint32 fitHeight = longer > kBox ? std::max(1u, cinfo.image_height * kBox / longer) : cinfo.image_height;
  unsigned num = 8;
  for (unsigned n = 1; n <= 8; ++n) {
    if ((cinfo.image_width * n + 7) / 8 >= fitWidth && (cinfo.image_height * n + 7) / 8 >= fitHeight) {
      num = n;
      break;
    }
  }
  cinfo.scale_num = num;
  cinfo.scale_denom = 8;
  cinfo.out_color_space = options.ycc ? JCS_YCbCr : JCS_EXT_BGRA;
  if (options.fast) {
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    cinfo.dct_method = JDCT_IFAST;
  }
  jpeg_start_decompress(&cinfo);
  const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  std::vector<uint8> pixels(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  *width = cinfo.output_width;
  *height = cinfo.output_height;
  *eighths = num;
  jpeg_finish_decompress(&cinfo);
  return pixels;
}

// The reduced picture as an image of the module (bottom-up or top-down as
// its header says).
kelcore::InterfacePtr<image::IImage> AsImage(image::IImageService* service, const std::vector<uint8>& bgra,
                                             uint32 width, uint32 height) {
  kelcore::InterfacePtr<image::IImage> out;
  if (!Check(service->CreateImage(width, height, 32, 0, 0, 0, out.Receive()), "CreateImage")) return out;
  BITMAPINFOHEADER* header = nullptr;
  void* bits = nullptr;
  out->GetBitmapInfoHeader(&header);
  out->GetBits(&bits);
  const size_t stride = static_cast<size_t>(width) * 4;
  for (uint32 y = 0; y < height; ++y) {
    const uint32 row = header->biHeight > 0 ? height - 1 - y : y;
    std::memcpy(static_cast<uint8*>(bits) + stride * row, bgra.data() + stride * y, stride);
  }
  return out;
}

// Largest and summed difference of the colour bytes of two images of one size.
void Compare(image::IImage* a, image::IImage* b, int* largest, double* sum, size_t* count) {
  uint32 w = 0, h = 0, w2 = 0, h2 = 0;
  a->GetWidth(&w);
  a->GetHeight(&h);
  b->GetWidth(&w2);
  b->GetHeight(&h2);
  if (w != w2 || h != h2) {
    *largest = 999;
    return;
  }
  void *pa = nullptr, *pb = nullptr;
  a->GetBits(&pa);
  b->GetBits(&pb);
  const uint8* x = static_cast<const uint8*>(pa);
  const uint8* y = static_cast<const uint8*>(pb);
  for (size_t i = 0; i < static_cast<size_t>(w) * h * 4; ++i) {
    if (i % 4 == 3) continue;
    const int d = std::abs(static_cast<int>(x[i]) - y[i]);
    *largest = std::max(*largest, d);
    *sum += d;
    ++*count;
  }
}

kelcore::InterfacePtr<qvILocalFile> FileAt(const std::wstring& path) {
  KEL::LocalWideString text(path.c_str());
  kelcore::InterfacePtr<qvILocalFile> file;
  KEL_NewFile(&text.Get(), 0, file.Receive());
  return file;
}

kelcore::InterfacePtr<repos::IAlbum> AlbumOf(repos::IRepository* repository, const std::wstring& folder) {
  kelcore::InterfacePtr<IPathService> paths;
  KEL::ServiceByCid(KEL_PATH_SERVICE_CID, paths.Receive());
  KEL::LocalWideString wide(folder.c_str());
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

struct Times {
  std::vector<double> read, readChunked, readMapped, fresh, entropy, entropyArrays, full, decode, decodeYcc, decodeFast, decodeFastYcc, scale, encode, bitmap, module,
      first, revisit, small;
};

void Print(const char* key, const std::vector<double>& values) { std::printf("%s %.2f\n", key, Median(values)); }

int Run(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: thumbnail_stages <pictures folder> <profile> [<count>]\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  const size_t count = argc > 3 ? static_cast<size_t>(_wtoi(argv[3])) : 12;
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*.jpg").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do names.push_back(found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
  }
  std::sort(names.begin(), names.end());
  if (names.size() > count) names.resize(count);
  if (names.empty()) {
    std::fprintf(stderr, "no JPEG in the folder\n");
    return 1;
  }

  qvIServiceManager* services = nullptr;
  if (!Check(KEL_Init(&services, nullptr, nullptr, nullptr, 0), "KEL_Init")) return 1;
  int status = 0;
  {
    kelcore::InterfacePtr<qvIProperties> directory;
    services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID, directory.ReceiveVoid());
    kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
    KEL_GetRegistrar(registrar.Receive());
    for (const char* name : {"kelaux.dll", "db.dll", "image.dll", "repos.dll"}) {
      kelcore::InterfacePtr<qvIFile> file;
      directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid());
      KEL::LocalString leaf(name);
      file->AppendNative(&leaf.Get());
      if (!Check(registrar->AutoRegister(file.Get()), name)) return 1;
    }
    kelcore::InterfacePtr<image::IImageService> service;
    kelcore::InterfacePtr<image::IImageProcessor> processor;
    kelcore::InterfacePtr<image::IImageCodec> codec;
    KEL::ServiceByCid(image::kImageServiceCid, service.Receive());
    KEL::ServiceByCid(image::kImageProcessorCid, processor.Receive());
    service->QueryInterface(image::IImageCodec::kIID, codec.ReceiveVoid());
    HDC screen = GetDC(nullptr);

    Times t;
    int largest = 0;
    double sum = 0;
    size_t bytes = 0;
    uint32 reducedWidth = 0, reducedHeight = 0;
    unsigned eighths = 0;
    double fileBytes = 0;
    const char* subsampling = "";
    for (const std::wstring& name : names) {
      const std::wstring path = folder + L"\\" + name;
      double start = Now();
      std::vector<uint8> data = ReadWhole(path);
      t.read.push_back(Now() - start);
      fileBytes += data.size();

      std::vector<uint8> chunk(256 * 1024);
      start = Now();
      ReadChunked(path, chunk);
      t.readChunked.push_back(Now() - start);
      start = Now();
      ReadMapped(path);
      t.readMapped.push_back(Now() - start);
      t.fresh.push_back(FreshMemoryMs(16u << 20) / 16);

      size_t arrayBytes = 0;
      start = Now();
      EntropyOnly(data, &arrayBytes);
      t.entropy.push_back(Now() - start);
      t.entropyArrays.push_back(arrayBytes / 1048576.0);
      start = Now();
      FullScale(data);
      t.full.push_back(Now() - start);
      subsampling = SubsamplingOf(data);

      uint32 w = 0, h = 0;
      Options plain, fast, plainYcc, fastYcc;
      fast.fast = fastYcc.fast = true;
      plainYcc.ycc = fastYcc.ycc = true;
      start = Now();
      std::vector<uint8> reduced = Reduced(data, plain, &w, &h, &eighths);
      t.decode.push_back(Now() - start);
      start = Now();
      Reduced(data, plainYcc, &w, &h, &eighths);
      t.decodeYcc.push_back(Now() - start);
      start = Now();
      std::vector<uint8> reducedFast = Reduced(data, fast, &w, &h, &eighths);
      t.decodeFast.push_back(Now() - start);
      start = Now();
      Reduced(data, fastYcc, &w, &h, &eighths);
      t.decodeFastYcc.push_back(Now() - start);
      reducedWidth = w;
      reducedHeight = h;

      kelcore::InterfacePtr<image::IImage> big = AsImage(service.Get(), reduced, w, h);
      kelcore::InterfacePtr<image::IImage> bigFast = AsImage(service.Get(), reducedFast, w, h);
      if (!big || !bigFast) return 1;
      kelcore::InterfacePtr<image::IImage> thumbnail, thumbnailFast;
      start = Now();
      if (!Check(processor->ScaleImage(big.Get(), kBox, kBox, image::kFilterGood, image::kScaleKeepAspect,
                                       thumbnail.Receive()),
                 "ScaleImage"))
        return 1;
      t.scale.push_back(Now() - start);
      processor->ScaleImage(bigFast.Get(), kBox, kBox, image::kFilterGood, image::kScaleKeepAspect,
                            thumbnailFast.Receive());
      Compare(thumbnail.Get(), thumbnailFast.Get(), &largest, &sum, &bytes);

      start = Now();
      void* encoded = nullptr;
      uint32 encodedSize = 0;
      if (!Check(codec->EncodeJpeg(thumbnail.Get(), 85, &encoded, &encodedSize), "EncodeJpeg")) return 1;
      t.encode.push_back(Now() - start);
      KEL_Free(encoded);

      start = Now();
      BITMAPINFOHEADER* header = nullptr;
      BITMAPINFO* info = nullptr;
      void* bits = nullptr;
      thumbnail->GetBitmapInfoHeader(&header);
      thumbnail->GetBitmapInfo(&info);
      thumbnail->GetBits(&bits);
      HBITMAP bitmap = CreateDIBitmap(screen, header, CBM_INIT, bits, info, DIB_RGB_COLORS);
      t.bitmap.push_back(Now() - start);
      if (bitmap) DeleteObject(bitmap);

      kelcore::InterfacePtr<image::IImage> whole;
      start = Now();
      if (!Check(service->Scale(FileAt(path).Get(), kBox, kBox, image::kFilterGood, image::kScaleKeepAspect, 0,
                                whole.Receive()),
                 "Scale"))
        return 1;
      t.module.push_back(Now() - start);
    }

    // The repository's path, on an album of the folder in a fresh profile.
    kelcore::InterfacePtr<repos::IRepository> repository;
    KEL::CreateByCid(repos::kRepositoryCid, repository.Receive());
    if (!Check(repository->Open(FileAt(argv[2]).Get(), 0, 0), "Open")) return 1;
    kelcore::InterfacePtr<repos::IAlbum> album = AlbumOf(repository.Get(), folder);
    uint32 pictureCount = 0;
    repos::IPicture** pictures = nullptr;
    if (album && Check(album->GetPictures(repos::kPicturesAll, &pictureCount, &pictures), "GetPictures")) {
      const uint32 used = std::min<uint32>(pictureCount, static_cast<uint32>(names.size()));
      // The small thumbnail is made from the cached thumbnail and cached
      // in turn: its time less the revisit's is what writing the cache costs.
      for (int pass = 0; pass < 3; ++pass) {
        for (uint32 i = 0; i < used; ++i) {
          kelcore::InterfacePtr<image::IImage> thumbnail;
          const double start = Now();
          const int32 kind = pass == 2 ? repos::kImageSmallThumbnail : repos::kImageThumbnail;
          if (KEL_FAILED(pictures[i]->GetImage(kind, thumbnail.Receive()))) status = 1;
          (pass == 0 ? t.first : pass == 1 ? t.revisit : t.small).push_back(Now() - start);
        }
      }
      for (uint32 i = 0; i < pictureCount; ++i) pictures[i]->Release();
      KEL_Free(pictures);
    }
    album.Reset();
    repository->Close(0);
    ReleaseDC(nullptr, screen);

    std::printf("pictures %zu\n", names.size());
    std::printf("file_mb %.2f\n", fileBytes / names.size() / 1048576.0);
    std::printf("dct_scale %u/8\n", eighths);
    std::printf("reduced_size %ux%u\n", reducedWidth, reducedHeight);
    std::printf("subsampling %s\n", subsampling);
    Print("read_whole_into_new_buffer_ms", t.read);
    Print("read_through_256k_buffer_ms", t.readChunked);
    Print("read_mapped_ms", t.readMapped);
    Print("fresh_memory_ms_per_mb", t.fresh);
    Print("coefficients_only_ms", t.entropy);
    Print("coefficient_arrays_mb", t.entropyArrays);
    Print("decode_full_scale_ms", t.full);
    Print("decode_default_ms", t.decode);
    Print("decode_default_ycc_ms", t.decodeYcc);
    Print("decode_fast_ms", t.decodeFast);
    Print("decode_fast_ycc_ms", t.decodeFastYcc);
    Print("scale_to_box_ms", t.scale);
    Print("encode_q85_ms", t.encode);
    Print("create_dibitmap_ms", t.bitmap);
    Print("module_file_to_thumbnail_ms", t.module);
    Print("repository_first_visit_ms", t.first);
    Print("repository_revisit_ms", t.revisit);
    std::printf("repository_cache_write_ms %.2f\n", Median(t.small) - Median(t.revisit));
    std::printf("fast_settings_max_difference %d\n", largest);
    std::printf("fast_settings_mean_difference %.3f\n", bytes ? sum / bytes : -1.0);
  }
  KEL_Shutdown(services);
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    return Run(argc, argv);
  } catch (...) {
    std::fprintf(stderr, "failed\n");
    return 1;
  }
}
