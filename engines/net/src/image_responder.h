// Answers the image URLs of the local connection from the repository: the
// HTTP status, and on 200 the image as a ".bmp" file. Only repository
// objects are served; nothing of a URL ever names a file. Called on the
// local connection's threads.
#pragma once

#include <string>

#include "image_request.h"
#include "kel/interface_ptr.h"
#include "repos/repository.h"

namespace net {

// The sides of the four album cover types, large to tiny.
inline constexpr uint32 kCoverSides[4] = {256, 128, 64, 32};

class ImageResponder {
 public:
  explicit ImageResponder(repos::IRepository* repository) : m_repository(repository) {}

  // 400 for a malformed target, 404 for a missing object or image, 503 when
  // the image module cannot scale, 500 for any other failure.
  int Respond(const std::string& target, std::string& body) const;

 private:
  int Album(const ImageRequest& request, std::string& body) const;
  int Picture(const ImageRequest& request, std::string& body) const;

  kel::InterfacePtr<repos::IRepository> m_repository;
};

}  // namespace net
