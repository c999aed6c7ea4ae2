// Interfaces of the image module (image.dll): image objects, the image
// service that reads picture files and makes blank images, the processor
// that converts, scales and composes images, and the codec that the
// repository module uses for its image cache.
//
// Every method returns a negative result on failure and no exception leaves
// one. Images are reference counted; every image handed out through an out
// pointer is referenced for the caller, who releases it. An image is used by
// one thread at a time; the pixel data and bitmap headers it gives stay valid
// while the image is held.
//
// Pixels: 32 bits each, bytes B, G, R, A; rows top-down without padding (the
// header's biHeight is the negative height). Pictures without transparency
// have alpha 255 everywhere.
//
// Sizes: a picture fitted into width x height keeps its aspect ratio and is
// never enlarged; shrinking averages the covered source area, enlarging
// interpolates between neighbours. Pictures are untrusted input: a file
// whose side exceeds kMaxImageSide or whose area exceeds kMaxImagePixels is
// refused with IMAGE_E_TOO_LARGE before its pixels are read.
#pragma once

#include <windows.h>

#include "kel/ibase.h"
#include "kel/results.h"

struct qvStringContainer;
struct qvIFile;

namespace image {

// The image service: a service by this class ID or by the contract ID, one
// instance for both.
inline constexpr qvID kImageServiceCid = {0x39EF2A1F, 0x092E, 0x4DC8, {0x95, 0x59, 0x12, 0xB1, 0x01, 0x8B, 0xBB, 0x4F}};
inline constexpr const char* kImageServiceContractId = "@kel/image-service;1";
// The image processor: a service by this class ID or by the contract ID.
inline constexpr qvID kImageProcessorCid = {0x88CBB426, 0x4671, 0x45B6, {0x86, 0x94, 0x68, 0xCC, 0xC9, 0xC8, 0x02, 0x8B}};
inline constexpr const char* kImageProcessorContractId = "@kel/image-processor;1";

// Image formats, told by a file's signature bytes, never by its name.
enum : int32 {
  kNoImageFormat = -1,  // not a picture
  kFormatJpeg = 1,
  kFormatPng = 2,
  kFormatGif = 3,
  kFormatBmp = 4,
  kFormatTiff = 5,
};

// Limits on a picture's size in pixels. The area's ceiling depends on the
// process: a 32-bit one has 2 GB of address space, and decoding a picture at
// its own size holds up to four copies of its 32-bit pixels at once (the
// platform decoder's frame, which may be twice as large for 16-bit channels,
// the image, and the caller's display copy) beside the file's bytes, so
// 64 Mpx (256 MB a copy) leaves the program room. Working buffers of the
// scaling are held to the size of one such image.
inline constexpr uint32 kMaxImageSide = 32768;
inline constexpr uint32 kMaxImagePixels32 = 64u * 1024u * 1024u;
inline constexpr uint32 kMaxImagePixels64 = 256u * 1024u * 1024u;
inline constexpr uint32 kMaxImagePixels = sizeof(void*) == 4 ? kMaxImagePixels32 : kMaxImagePixels64;

// Filters of the scaling methods: nearest neighbour, or the good quality
// (area averaging when shrinking, bilinear when enlarging). Callers pass 4.
enum : uint32 { kFilterNearest = 0, kFilterGood = 4 };
// Flags of the fitting methods: keep the aspect ratio (fit inside width x
// height); without it the result is exactly width x height. Callers pass 1.
enum : uint32 { kScaleKeepAspect = 1 };
// Convert's format: the form an image is shown in, every pixel opaque and
// transparent parts laid over white.
inline constexpr int32 kConvertDisplay = -1;

// Failures of the module beside the framework's codes.
#define IMAGE_E_UNKNOWN_FORMAT KEL_RESULT(0x80580001)  // the data is no picture of a known format
#define IMAGE_E_CORRUPT KEL_RESULT(0x80580002)         // truncated or damaged picture data
#define IMAGE_E_TOO_LARGE KEL_RESULT(0x80580003)       // over kMaxImageSide or kMaxImagePixels, or a
                                                       // scaling that needs more working memory
#define IMAGE_E_READ_FAILED KEL_RESULT(0x80580004)     // the file could not be read

// An image in memory as a device-independent bitmap: GetBitmapInfoHeader,
// GetBits and GetBitmapInfo are what CreateDIBitmap takes with CBM_INIT and
// DIB_RGB_COLORS.
struct IImage : qvIBase {
  KEL_INTERFACE_ID(0xF489AD32, 0x769A, 0x4664, 0xA7, 0xD4, 0x42, 0xBE, 0x1E, 0x19, 0xEA, 0x66);
  KEL_METHOD GetWidth(uint32* width) = 0;
  KEL_METHOD GetHeight(uint32* height) = 0;
  KEL_METHOD GetBits(void** bits) = 0;
  KEL_METHOD GetBitmapInfoHeader(BITMAPINFOHEADER** header) = 0;
  KEL_METHOD GetBitmapInfo(BITMAPINFO** info) = 0;
};

struct IImageService : qvIBase {
  KEL_INTERFACE_ID(0x33F429E8, 0xC852, 0x4218, 0xB6, 0xB8, 0x68, 0x15, 0x9F, 0xA2, 0x05, 0xBC);
  // The display name of a format ("JPEG", "PNG", ...); another value gives
  // 0x80070057.
  KEL_METHOD GetFormatName(int32 format, qvStringContainer* name) = 0;
  // The format of a picture file from its first bytes; kNoImageFormat (and
  // success) for a readable file that is no picture.
  KEL_METHOD GetFileFormat(qvIFile* file, int32* format) = 0;
  // A width x height image filled with the pixel value `background` (bytes
  // B, G, R, A from low to high); bitsPerPixel must be 32, flags and
  // reserved 0. Callers pass (w, h, 32, 0, 0, 0): all bytes zero.
  KEL_METHOD CreateImage(uint32 width, uint32 height, uint32 bitsPerPixel, uint32 flags, uint32 background,
                         uint32 reserved, IImage** result) = 0;
  // The picture of a file fitted into width x height (kScaleKeepAspect) or
  // stretched to it; callers pass (filter 4, flags 1, reserved 0).
  KEL_METHOD Scale(qvIFile* file, uint32 width, uint32 height, uint32 filter, uint32 flags, uint32 reserved,
                   IImage** result) = 0;
};

struct IImageProcessor : qvIBase {
  KEL_INTERFACE_ID(0x23FAA3E8, 0x153E, 0x4467, 0xA6, 0x96, 0x96, 0x56, 0x9F, 0xD8, 0xA6, 0xB1);
  // A converted copy; format kConvertDisplay is the only one.
  KEL_METHOD Convert(IImage* source, int32 format, IImage** result) = 0;
  // A copy fitted into width x height (kScaleKeepAspect) or stretched to it;
  // callers pass (filter 4, flags 1).
  KEL_METHOD ScaleImage(IImage* source, uint32 width, uint32 height, uint32 filter, uint32 flags,
                        IImage** result) = 0;
  // A copy of exactly width x height; callers pass filter 4.
  KEL_METHOD ResizeImage(IImage* source, uint32 width, uint32 height, uint32 filter, IImage** result) = 0;
  // Lays source over target at (x, y), clipped to the target: each pixel is
  // blended by its own alpha times alpha / 255; 255 with an opaque source
  // copies it. The target may be the source (nothing changes then).
  KEL_METHOD DrawImage(IImage* target, IImage* source, int32 x, int32 y, uint32 alpha) = 0;
};

// Answered by the image service: what the repository module needs for
// scanning folders and for its cache of compact images.
struct IImageCodec : qvIBase {
  KEL_INTERFACE_ID(0xD89E1673, 0x4BAA, 0x48C7, 0x8A, 0xCF, 0xF3, 0x39, 0x92, 0x3A, 0x23, 0xE1);
  // Format and size of a picture file from its header, without decoding the
  // pixels. A readable file that is no picture gives IMAGE_E_UNKNOWN_FORMAT.
  KEL_METHOD ReadImageInfo(qvIFile* file, int32* format, uint32* width, uint32* height) = 0;
  // The picture in `data` (any known format) fitted into width x height
  // with the good filter; 0 x 0 means its own size.
  KEL_METHOD DecodeImage(const void* data, uint32 size, uint32 width, uint32 height, IImage** result) = 0;
  // The image as a baseline JPEG of quality 1..100 (alpha dropped) in a
  // KEL_Alloc block that the caller frees with KEL_Free.
  KEL_METHOD EncodeJpeg(IImage* image, int32 quality, void** data, uint32* size) = 0;
};

}  // namespace image
