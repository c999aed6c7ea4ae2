// Answers the image URLs of the local connection from the repository: the
// HTTP status and on 200 the answer's body. Built images are ".bmp" files;
// an original is the picture's file as it is. Only repository objects are
// served; nothing of a URL ever names a file. Called on the local
// connection's threads.
#pragma once

#include <memory>
#include <string>

#include "image_request.h"
#include "kel/interface_ptr.h"
#include "original_file.h"
#include "repos/repository.h"

namespace net {

// The sides of the four album cover types, large to tiny.
inline constexpr uint32 kCoverSides[4] = {256, 128, 64, 32};

struct ImageAnswer {
  const char* contentType = nullptr;
  // A built image, or (for an original) the file to send.
  std::string body;
  std::shared_ptr<OriginalFile> file;
};

class ImageResponder {
 public:
  explicit ImageResponder(repos::IRepository* repository) : m_repository(repository) {}

  // 400 for a malformed target, 404 for a missing object or image (an
  // original whose file changed since the last scan too), 503 when the
  // image module cannot scale, 500 for any other failure.
  int Respond(const std::string& target, ImageAnswer& answer) const;

 private:
  int Album(const ImageRequest& request, ImageAnswer& answer) const;
  int Picture(const ImageRequest& request, ImageAnswer& answer) const;

  kelcore::InterfacePtr<repos::IRepository> m_repository;
};

}  // namespace net
