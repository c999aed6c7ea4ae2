// Interfaces of the image module (image): image objects, the image service
// that reads picture files and makes blank images, and the processor that
// converts, scales and composes them.
//
// Every method returns a negative result on failure. Images are reference
// counted; every image handed out through an out pointer is referenced for
// the caller, who releases it. The pixel data and bitmap headers an image
// gives stay valid while the image is held.
//
// The interfaces start with the three methods of the framework's base
// interface, which has the COM base interface's ID and slots; they derive
// from IUnknown for that layout.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "kel/base.h"

struct qvStringContainer;
struct qvIFile;

namespace image {

// The image service: a service by this class ID, or by the contract ID.
inline constexpr CLSID CLSID_ImageService = {0x39ef2a1f, 0x092e, 0x4dc8, {0x95, 0x59, 0x12, 0xb1, 0x01, 0x8b, 0xbb, 0x4f}};
inline constexpr const char* kImageServiceContractId = "@kel/image-service;1";
// The image processor: a service by this class ID.
inline constexpr CLSID CLSID_ImageProcessor = {0x88cbb426, 0x4671, 0x45b6, {0x86, 0x94, 0x68, 0xcc, 0xc9, 0xc8, 0x02, 0x8b}};

// GetFileFormat's answer for a file that is no picture.
inline constexpr int32 kNoImageFormat = -1;

inline constexpr IID IID_IImage = {0xf489ad32, 0x769a, 0x4664, {0xa7, 0xd4, 0x42, 0xbe, 0x1e, 0x19, 0xea, 0x66}};

// An image in memory as a device-independent bitmap: GetBitmapInfoHeader,
// GetBits and GetBitmapInfo are what CreateDIBitmap takes with CBM_INIT and
// DIB_RGB_COLORS.
struct IImage : public IUnknown {
  virtual qvresult STDMETHODCALLTYPE GetWidth(uint32* width) = 0;
  virtual qvresult STDMETHODCALLTYPE GetHeight(uint32* height) = 0;
  virtual qvresult STDMETHODCALLTYPE GetBits(void** bits) = 0;
  virtual qvresult STDMETHODCALLTYPE GetBitmapInfoHeader(BITMAPINFOHEADER** header) = 0;
  virtual qvresult STDMETHODCALLTYPE GetBitmapInfo(BITMAPINFO** info) = 0;
};

inline constexpr IID IID_IImageService = {0x33f429e8, 0xc852, 0x4218, {0xb6, 0xb8, 0x68, 0x15, 0x9f, 0xa2, 0x05, 0xbc}};

struct IImageService : public IUnknown {
  // The display name of an image format.
  virtual qvresult STDMETHODCALLTYPE GetFormatName(int32 format, qvStringContainer* name) = 0;
  // The format of a picture file; kNoImageFormat when it is no picture.
  virtual qvresult STDMETHODCALLTYPE GetFileFormat(qvIFile* file, int32* format) = 0;
  // A blank image; callers ask for 32 bits per pixel and pass 0 for the rest.
  virtual qvresult STDMETHODCALLTYPE CreateImage(uint32 width, uint32 height, uint32 bitsPerPixel, uint32 flags,
                                                 uint32 background, uint32 reserved, IImage** result) = 0;
  // The picture of a file fitted into width x height; callers pass
  // (filter 4, flags 1, reserved 0).
  virtual qvresult STDMETHODCALLTYPE Scale(qvIFile* file, uint32 width, uint32 height, uint32 filter, uint32 flags,
                                           uint32 reserved, IImage** result) = 0;
};

inline constexpr IID IID_IImageProcessor = {0x23faa3e8, 0x153e, 0x4467, {0xa6, 0x96, 0x96, 0x56, 0x9f, 0xd8, 0xa6, 0xb1}};

struct IImageProcessor : public IUnknown {
  // A converted copy; callers pass format -1, the form an image is shown in.
  virtual qvresult STDMETHODCALLTYPE Convert(IImage* source, int32 format, IImage** result) = 0;
  // A copy fitted into width x height; callers pass (filter 4, flags 1).
  virtual qvresult STDMETHODCALLTYPE ScaleImage(IImage* source, uint32 width, uint32 height, uint32 filter,
                                                uint32 flags, IImage** result) = 0;
  // A copy of exactly width x height; callers pass filter 4.
  virtual qvresult STDMETHODCALLTYPE ResizeImage(IImage* source, uint32 width, uint32 height, uint32 filter,
                                                 IImage** result) = 0;
  // Draws source onto target at (x, y); alpha 255 is fully opaque.
  virtual qvresult STDMETHODCALLTYPE DrawImage(IImage* target, IImage* source, int32 x, int32 y, uint32 alpha) = 0;
};

}  // namespace image

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(image::IImage, 0xf489ad32, 0x769a, 0x4664, 0xa7, 0xd4, 0x42, 0xbe, 0x1e, 0x19, 0xea, 0x66)
__CRT_UUID_DECL(image::IImageService, 0x33f429e8, 0xc852, 0x4218, 0xb6, 0xb8, 0x68, 0x15, 0x9f, 0xa2, 0x05, 0xbc)
__CRT_UUID_DECL(image::IImageProcessor, 0x23faa3e8, 0x153e, 0x4467, 0xa6, 0x96, 0x96, 0x56, 0x9f, 0xd8, 0xa6, 0xb1)
#endif
