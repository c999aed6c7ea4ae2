/*
 * Turns a parsed image URL into an HTTP status and a body. Respond passes the request to Album or
 * Picture, which fetch the repository object; both end in Bitmap, except that an original hands
 * over an opened file instead. Failures travel back as status codes, and exceptions are caught in
 * Respond.
 */
#include "image_responder.h"

#include "bitmap_file.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "net_log.h"

namespace net {

namespace {

using ImagePtr = kelcore::InterfacePtr<image::IImage>;

template <class I>
kelcore::InterfacePtr<I> Service(const qvID& cid) {
  // Stays null when the service manager or the service cannot be had; callers test the pointer and
  // answer 503.
  kelcore::InterfacePtr<I> service;
  qvIServiceManager* services = nullptr;
  if (KEL_FAILED(KEL_GetServices(&services)) || !services) return service;
  services->GetService(cid, I::kIID, service.ReceiveVoid());
  services->Release();
  return service;
}

// Whether a 32-bit image has a pixel that is not fully opaque.
bool Transparent(image::IImage* image) {
  BITMAPINFOHEADER* header = nullptr;
  void* bits = nullptr;
  // Anything but an uncompressed 32-bit image counts as opaque, so Bitmap writes it without a
  // conversion.
  if (FAILED(image->GetBitmapInfoHeader(&header)) || FAILED(image->GetBits(&bits)) || !header || !bits ||
      header->biBitCount != 32 || header->biCompression != BI_RGB || header->biWidth <= 0) {
    return false;
  }
  // A negative height marks a top-down bitmap. It is widened before the sign is turned, because
  // the smallest 32-bit value has no positive counterpart in 32 bits.
  const uint64 rows = header->biHeight < 0 ? -static_cast<int64>(header->biHeight) : header->biHeight;
  const uint64 bytes = rows * static_cast<uint64>(header->biWidth) * 4;
  const uint8* pixel = static_cast<const uint8*>(bits);
  // Alpha is the fourth byte of each pixel, and 32-bit rows have no padding, so all rows can be
  // walked as one run: a 2 x 2 image is checked at offsets 3, 7, 11 and 15.
  for (uint64 at = 3; at < bytes; at += 4) {
    if (pixel[at] != 255) return true;
  }
  return false;
}

int Bitmap(image::IImage* image, ImageAnswer& answer) {
  // A 32-bit bitmap file is read as opaque: transparent parts are laid over
  // white, the pages' background, before they lose their alpha (else the
  // colour under them shows, black for most pictures).
  ImagePtr shown;
  if (Transparent(image)) {
    kelcore::InterfacePtr<image::IImageProcessor> processor =
        Service<image::IImageProcessor>(image::kImageProcessorCid);
    if (!processor) return 503;
    if (FAILED(processor->Convert(image, image::kConvertDisplay, shown.Receive())) || !shown) return 500;
    // `shown` is declared outside this block because it must keep the converted image alive until
    // BitmapFile has read it.
    image = shown.Get();
  }
  if (!BitmapFile(image, answer.body)) return 500;
  answer.contentType = "image/bmp";
  return 200;
}

int Scaled(image::IImage* source, uint32 width, uint32 height, ImageAnswer& answer) {
  kelcore::InterfacePtr<image::IImageProcessor> processor = Service<image::IImageProcessor>(image::kImageProcessorCid);
  if (!processor) return 503;
  ImagePtr scaled;
  // A success code without an image counts as a failure too.
  if (FAILED(processor->ScaleImage(source, width, height, image::kFilterGood, image::kScaleKeepAspect, scaled.Receive())) || !scaled) return 500;
  return Bitmap(scaled.Get(), answer);
}

// The picture's file, or null.
kelcore::InterfacePtr<qvILocalFile> PictureFile(repos::IPicture* picture) {
  kelcore::InterfacePtr<qvILocalFile> file;
  const std::wstring path = PicturePath(picture);
  // A picture without a path leaves the pointer null, which Picture answers with 404.
  if (path.empty()) return file;
  KEL::LocalWideString text(path.c_str());
  KEL_NewFile(&text.Get(), 0, file.Receive());
  return file;
}

}  // namespace

int ImageResponder::Respond(const std::string& target, ImageAnswer& answer) const {
  answer = ImageAnswer();
  ImageRequest request;
  if (!ParseImageTarget(target, request)) return 400;
  try {
    int status = request.object == ImageRequest::kAlbum ? Album(request, answer) : Picture(request, answer);
    // A step may fail after it has set part of the answer, so any status but 200 goes out with an
    // empty one.
    if (status != 200) answer = ImageAnswer();
    return status;
  } catch (...) {
    NET_LOG(NET_LOG_WARNING, "net: an image request failed with 0x%08x",
            static_cast<unsigned>(KEL::ResultFromException()));
    answer = ImageAnswer();
    return 500;
  }
}

int ImageResponder::Album(const ImageRequest& request, ImageAnswer& answer) const {
  kelcore::InterfacePtr<repos::IAlbum> album;
  if (FAILED(m_repository->GetAlbum(request.id, album.Receive())) || !album) return 404;
  int32 hasCover = 0;
  if (FAILED(album->HasCover(&hasCover)) || !hasCover) return 404;
  ImagePtr cover;
  if (FAILED(album->GetCover(nullptr, cover.Receive())) || !cover) return 404;
  // The parser gives albums a kind of 0 to 3 or -1, so the index stays inside the table; kind 2
  // asks for 64 x 64.
  if (request.kind >= 0) return Scaled(cover.Get(), kCoverSides[request.kind], kCoverSides[request.kind], answer);
  return Scaled(cover.Get(), request.width, request.height, answer);
}

int ImageResponder::Picture(const ImageRequest& request, ImageAnswer& answer) const {
  kelcore::InterfacePtr<repos::IPicture> picture;
  if (FAILED(m_repository->GetPicture(request.id, picture.Receive())) || !picture) return 404;
  // Must stand before the general `kind >= 0` branch, which would otherwise take originals too and
  // answer with a bitmap instead of the file.
  if (request.kind == repos::kImageOriginal) {
    answer.file = OriginalFile::Open(picture.Get());
    if (!answer.file) return 404;
    answer.contentType = answer.file->ContentType();
    return 200;
  }
  ImagePtr image;
  if (request.kind >= 0) {
    if (FAILED(picture->GetImage(request.kind, image.Receive())) || !image) return 404;
    return Bitmap(image.Get(), answer);
  }
  uint32 width = 0, height = 0;
  // The repository turns the requested box into the final size, with the variant choosing the
  // fitting. The result is checked again, since the parser has only limited the box and not this
  // size.
  if (FAILED(picture->GetCustomImageSize(request.width, request.height, &width, &height, request.variant)) ||
      width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
    return 404;
  }
  // Read from the file at the size asked for (a JPEG is decoded at the
  // smallest DCT scale that covers it), like the repository's thumbnails.
  kelcore::InterfacePtr<image::IImageService> images = Service<image::IImageService>(image::kImageServiceCid);
  if (!images) return 503;
  kelcore::InterfacePtr<qvILocalFile> file = PictureFile(picture.Get());
  if (!file) return 404;
  qvresult rv = images->Scale(file.Get(), width, height, image::kFilterGood, image::kScaleKeepAspect, 0,
                              image.Receive());
  // A file that cannot be read is treated as a missing image; other scaling failures are the
  // server's own and give 500.
  if (rv == IMAGE_E_READ_FAILED) return 404;
  if (FAILED(rv) || !image) return 500;
  return Bitmap(image.Get(), answer);
}

}  // namespace net
