#include "image_responder.h"

#include "bitmap_file.h"
#include "kelhelpers/errors.h"
#include "net_log.h"

namespace net {

namespace {

using ImagePtr = kel::InterfacePtr<image::IImage>;


// The image processor of the image module, or null.
kel::InterfacePtr<image::IImageProcessor> Processor() {
  kel::InterfacePtr<image::IImageProcessor> processor;
  qvIServiceManager* services = nullptr;
  if (KEL_FAILED(KEL_GetServices(&services)) || !services) return processor;
  services->GetService(image::kImageProcessorCid, image::IImageProcessor::kIID, processor.ReceiveVoid());
  services->Release();
  return processor;
}

int Scaled(image::IImage* source, uint32 width, uint32 height, std::string& body) {
  kel::InterfacePtr<image::IImageProcessor> processor = Processor();
  if (!processor) return 503;
  ImagePtr scaled;
  if (FAILED(processor->ScaleImage(source, width, height, image::kFilterGood, image::kScaleKeepAspect, scaled.Receive())) || !scaled) return 500;
  return BitmapFile(scaled.Get(), body) ? 200 : 500;
}

}  // namespace

int ImageResponder::Respond(const std::string& target, std::string& body) const {
  body.clear();
  ImageRequest request;
  if (!ParseImageTarget(target, request)) return 400;
  try {
    return request.object == ImageRequest::kAlbum ? Album(request, body) : Picture(request, body);
  } catch (...) {
    NET_LOG(NET_LOG_WARNING, "net: an image request failed with 0x%08x",
            static_cast<unsigned>(KEL::ResultFromException()));
    body.clear();
    return 500;
  }
}

int ImageResponder::Album(const ImageRequest& request, std::string& body) const {
  kel::InterfacePtr<repos::IAlbum> album;
  if (FAILED(m_repository->GetAlbum(request.id, album.Receive())) || !album) return 404;
  int32 hasCover = 0;
  if (FAILED(album->HasCover(&hasCover)) || !hasCover) return 404;
  ImagePtr cover;
  if (FAILED(album->GetCover(nullptr, cover.Receive())) || !cover) return 404;
  if (request.kind >= 0) return Scaled(cover.Get(), kCoverSides[request.kind], kCoverSides[request.kind], body);
  return Scaled(cover.Get(), request.width, request.height, body);
}

int ImageResponder::Picture(const ImageRequest& request, std::string& body) const {
  kel::InterfacePtr<repos::IPicture> picture;
  if (FAILED(m_repository->GetPicture(request.id, picture.Receive())) || !picture) return 404;
  ImagePtr image;
  if (request.kind >= 0) {
    if (FAILED(picture->GetImage(request.kind, image.Receive())) || !image) return 404;
    return BitmapFile(image.Get(), body) ? 200 : 500;
  }
  uint32 width = 0, height = 0;
  if (FAILED(picture->GetCustomImageSize(request.width, request.height, &width, &height, request.variant)) ||
      width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
    return 404;
  }
  if (FAILED(picture->GetImage(repos::kImageFull, image.Receive())) || !image) return 404;
  return Scaled(image.Get(), width, height, body);
}

}  // namespace net
