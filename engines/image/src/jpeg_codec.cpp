/*
 * Decodes and encodes JPEG data with libjpeg, whose fatal errors end in a jump back to the
 * function that started the work. Decode serves both memory and files: it reads the header, asks
 * the sink for the output size, picks a reduced decoding size and pushes rows into the sink. The
 * ErrorManager reached through cinfo->err carries the jump target, the result code and the
 * truncation flag between the callbacks and these functions. Data that ends early is only a
 * warning to libjpeg, so the flag is tested after the separate stages.
 */
#include "jpeg_codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include <jpeglib.h>
#include <jerror.h>

namespace image {
namespace {

// A progressive file rarely has more than a dozen scans; thousands of tiny
// ones are a way to make decoding take for ever.
constexpr int kMaxScans = 500;
// Buffers of whole frames (progressive and multi-pass decoding).
constexpr long kMaxJpegMemory = 256L * 1024 * 1024;
// Beyond this many corrupt-data warnings the data is garbage.
constexpr int kMaxWarnings = 100;

struct ErrorManager {
  // Must stay the first member: the callbacks cast cinfo->err, which points here, back to
  // ErrorManager.
  jpeg_error_mgr pub;
  // __builtin_setjmp needs a buffer of five words.
  void* jump[5];
  qvresult code;
  bool truncated;
  int warnings;
};

// The jump runs no destructors in the frames it leaves, so code between the setjmp and a call to
// this must not own C++ objects. The code is stored first because the landing branch returns it.
[[noreturn]] void Fail(j_common_ptr cinfo, qvresult code) {
  auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
  error->code = code;
  // The builtin accepts no value but 1 here.
  __builtin_longjmp(error->jump, 1);
}

void ErrorExit(j_common_ptr cinfo) {
  switch (cinfo->err->msg_code) {
    case JERR_OUT_OF_MEMORY: Fail(cinfo, KEL_E_OUTOFMEMORY);
    // Running into the memory limit counts as too large, not as corrupt. The cases need no break,
    // as Fail does not return.
    case JERR_NO_BACKING_STORE:
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW: Fail(cinfo, IMAGE_E_TOO_LARGE);
    default: Fail(cinfo, IMAGE_E_CORRUPT);
  }
}

void EmitMessage(j_common_ptr cinfo, int level) {
  // libjpeg gives warnings the level -1 and trace messages 0 or more.
  if (level >= 0) return;  // trace messages
  auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
  // Only noted here; libjpeg goes on decoding until the calling function looks at the flag.
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) error->truncated = true;
  // The count is raised before the test, so 100 warnings pass and the 101st ends the work.
  if (++error->warnings > kMaxWarnings) Fail(cinfo, IMAGE_E_CORRUPT);
}

// libjpeg calls this repeatedly during long work, which lets it stop a file while scan 501 is
// being read.
void Progress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    Fail(cinfo, IMAGE_E_CORRUPT);
}

void InitError(ErrorManager& error) {
  // This fills in the whole table of handlers, so our own must be set after it.
  jpeg_std_error(&error.pub);
  error.pub.error_exit = ErrorExit;
  error.pub.emit_message = EmitMessage;
  error.code = KEL_OK;
  error.truncated = false;
  error.warnings = 0;
}

// Adobe's CMYK JPEGs store the inks inverted; others as they are.
void CmykToBgra(const JSAMPLE* cmyk, uint8* bgra, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x) {
    int c = cmyk[x * 4], m = cmyk[x * 4 + 1], y = cmyk[x * 4 + 2], k = cmyk[x * 4 + 3];
    // After this step 255 means no ink in either kind, and each colour is its ink value times
    // black. With y = 128 and k = 255 blue is (128 * 255 + 127) / 255 = 128.
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    bgra[x * 4 + 0] = static_cast<uint8>((y * k + 127) / 255);
    bgra[x * 4 + 1] = static_cast<uint8>((m * k + 127) / 255);
    bgra[x * 4 + 2] = static_cast<uint8>((c * k + 127) / 255);
    bgra[x * 4 + 3] = 255;
  }
}

// The eighths to decode at: the fewest that still cover width x height.
unsigned int ScaleFor(JDIMENSION imageWidth, JDIMENSION imageHeight, uint32 width, uint32 height) {
  for (unsigned int num = 1; num < 8; ++num) {
    // Rounded up, as libjpeg rounds its reduced sizes. For a 1000 x 800 picture and a wanted 300 x
    // 240, two eighths give 250 x 200, too small, and three give 375 x 300, so 3 is returned.
    uint64 w = (static_cast<uint64>(imageWidth) * num + 7) / 8;
    uint64 h = (static_cast<uint64>(imageHeight) * num + 7) / 8;
    if (w >= width && h >= height) return num;
  }
  // Full size, also when the output is larger than the picture; the sink does the enlarging.
  return 8;
}

// Reads a file through one buffer; the end of the file reads as libjpeg's
// own memory source does: a warning and an end marker.
struct FileSource {
  // First member for the same reason as in ErrorManager: cinfo->src is cast back to FileSource.
  jpeg_source_mgr pub;
  HANDLE file;
  JOCTET* buffer;
};

constexpr DWORD kFileBuffer = 256 * 1024;

void InitFileSource(j_decompress_ptr) {}
void TermFileSource(j_decompress_ptr) {}

boolean FillFileBuffer(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<FileSource*>(cinfo->src);
  DWORD got = 0;
  // A failed read is treated like the end of the file.
  if (!ReadFile(source->file, source->buffer, kFileBuffer, &got, nullptr) || got == 0) {
    // Reaches EmitMessage, which sets the truncated flag.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // The made-up end marker gives libjpeg something to stop at instead of asking for more data.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = got;
  return TRUE;
}

void SkipFileData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  auto* source = reinterpret_cast<FileSource*>(cinfo->src);
  // A skip may span several buffers. Past the end of the file each refill brings two bytes and one
  // warning, so the warning limit also bounds this loop.
  while (count > static_cast<long>(source->pub.bytes_in_buffer)) {
    count -= static_cast<long>(source->pub.bytes_in_buffer);
    FillFileBuffer(cinfo);
  }
  source->pub.next_input_byte += count;
  source->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void UseFile(j_decompress_ptr cinfo, HANDLE file) {
  // Both blocks come from libjpeg's permanent pool, so jpeg_destroy_decompress frees them on
  // success and after a jump alike. The file handle stays the caller's to close.
  auto* source = static_cast<FileSource*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(FileSource)));
  source->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_large)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kFileBuffer));
  source->file = file;
  source->pub.init_source = InitFileSource;
  source->pub.fill_input_buffer = FillFileBuffer;
  source->pub.skip_input_data = SkipFileData;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = TermFileSource;
  // An empty buffer makes libjpeg call FillFileBuffer at its first read.
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = nullptr;
  cinfo->src = &source->pub;
}

// The decoding, from memory (data) or from a file (file).
__attribute__((noinline)) qvresult Decode(const uint8* data, size_t size, HANDLE file, ImageSink& sink) noexcept {
  jpeg_decompress_struct cinfo;
  ErrorManager error;
  jpeg_progress_mgr progress;
  InitError(error);
  cinfo.err = &error.pub;
  // Fatal libjpeg errors and the Fail calls below land here, where the one destroy call releases
  // all that libjpeg allocated.
  if (__builtin_setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return error.code;
  }
  jpeg_create_decompress(&cinfo);
  // Set after the create call, which makes the memory manager and clears the other fields of
  // cinfo, progress included.
  cinfo.mem->max_memory_to_use = kMaxJpegMemory;
  progress.progress_monitor = Progress;
  cinfo.progress = &progress;
  if (file)
    UseFile(&cinfo, file);
  else
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (error.truncated) Fail(reinterpret_cast<j_common_ptr>(&cinfo), IMAGE_E_CORRUPT);

  uint32 width = 0, height = 0;
  if (!sink.Target(cinfo.image_width, cinfo.image_height, &width, &height))
    Fail(reinterpret_cast<j_common_ptr>(&cinfo), sink.Code());
  // This only gets near the target cheaply; the sink's resampler covers what is left between the
  // reduced size and the output size.
  cinfo.scale_num = ScaleFor(cinfo.image_width, cinfo.image_height, width, height);
  cinfo.scale_denom = 8;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK but neither into BGRA, so those pictures are converted row by row
  // below.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  if (error.truncated) Fail(reinterpret_cast<j_common_ptr>(&cinfo), IMAGE_E_CORRUPT);
  // The output size is known only after the start call, and it is the reduced one, not the
  // picture's own.
  if (!sink.Begin(cinfo.output_width, cinfo.output_height, false))
    Fail(reinterpret_cast<j_common_ptr>(&cinfo), sink.Code());

  JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
  // Without CMYK this is the same row buffer, so the sink reads what libjpeg wrote without a copy.
  JSAMPARRAY converted = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                           cinfo.output_width * 4, 1)
                              : rows;
  while (cinfo.output_scanline < cinfo.output_height) {
    // Without the flag test, the filler libjpeg makes up for missing data would pass as picture
    // rows.
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1 || error.truncated)
      Fail(reinterpret_cast<j_common_ptr>(&cinfo), IMAGE_E_CORRUPT);
    if (cmyk) CmykToBgra(rows[0], converted[0], cinfo.output_width, cinfo.saw_Adobe_marker);
    if (!sink.Row(converted[0])) Fail(reinterpret_cast<j_common_ptr>(&cinfo), sink.Code());
  }
  jpeg_finish_decompress(&cinfo);
  // Read after finishing, since libjpeg reads on to the end marker there and may meet the end of
  // the data only then.
  const bool truncated = error.truncated;
  jpeg_destroy_decompress(&cinfo);
  return truncated ? IMAGE_E_CORRUPT : KEL_OK;
}

}  // namespace

qvresult DecodeJpeg(const uint8* data, size_t size, ImageSink& sink) noexcept {
  return Decode(data, size, nullptr, sink);
}

qvresult DecodeJpegFile(void* fileHandle, ImageSink& sink) noexcept {
  return Decode(nullptr, 0, static_cast<HANDLE>(fileHandle), sink);
}

__attribute__((noinline)) qvresult ReadJpegSize(const uint8* data, size_t size, uint32* width, uint32* height,
                                                bool* complete) noexcept {
  jpeg_decompress_struct cinfo;
  ErrorManager error;
  InitError(error);
  cinfo.err = &error.pub;
  *complete = true;
  if (__builtin_setjmp(error.jump)) {
    // A header cut off by the end of the data reads as an error too.
    *complete = !error.truncated;
    jpeg_destroy_decompress(&cinfo);
    return error.code;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Goes through Fail so that the branch above clears complete and destroys the decompressor.
  if (error.truncated) Fail(reinterpret_cast<j_common_ptr>(&cinfo), IMAGE_E_CORRUPT);
  *width = cinfo.image_width;
  *height = cinfo.image_height;
  jpeg_destroy_decompress(&cinfo);
  return KEL_OK;
}

__attribute__((noinline)) qvresult EncodeJpeg(const ImageView& view, int quality, unsigned char** out,
                                              unsigned long* size) noexcept {
  jpeg_compress_struct cinfo;
  ErrorManager error;
  InitError(error);
  cinfo.err = &error.pub;
  *out = nullptr;
  *size = 0;
  if (__builtin_setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    if (*out) free(*out);
    *out = nullptr;
    return error.code;
  }
  jpeg_create_compress(&cinfo);
  // With *out null and *size 0 libjpeg allocates the block itself and enlarges it as needed; both
  // values are final only after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, out, size);
  cinfo.image_width = view.m_width;
  cinfo.image_height = view.m_height;
  cinfo.input_components = 4;
  // The fourth byte is skipped, so alpha does not affect the result.
  cinfo.in_color_space = JCS_EXT_BGRA;
  // Needs in_color_space to be set already, as it chooses the file's colour space from it; the
  // quality must follow, or the defaults would replace it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The view takes care of bottom-up images, so rows go out from the top.
    JSAMPROW row = view.Row(cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return KEL_OK;
}

}  // namespace image
