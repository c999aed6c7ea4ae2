/*
 * Splits a URL path at its slashes and accepts it only when each part has the expected spelling.
 * ParseImageTarget resets the request and fills it while it checks, so after a false result the
 * request may be half filled and must not be used.
 */
#include "image_request.h"

#include <cstring>
#include <vector>

#include "repos/constants.h"

namespace net {

namespace {

// Empty parts are kept: "/a//b" gives "", "a", "", "b". A trailing slash therefore adds a part and
// is not silently ignored.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Decimal digits without a leading zero (but "0"), at most `maxDigits`.
bool Digits(const std::string& text, size_t maxDigits, uint64& value) {
  if (text.empty() || text.size() > maxDigits || (text[0] == '0' && text.size() > 1)) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64>(c - '0');
  }
  return true;
}

bool Size(const std::string& text, ImageRequest& request) {
  std::vector<std::string> sides = Split(text, 'x');
  uint64 width = 0, height = 0;
  // "640x480" gives two sides, "640X480" only one, and "0640x480" fails on its leading zero.
  if (sides.size() != 2 || !Digits(sides[0], 4, width) || !Digits(sides[1], 4, height)) return false;
  if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide) return false;
  request.width = static_cast<uint32>(width);
  request.height = static_cast<uint32>(height);
  return true;
}

// The position in the table is the kind itself, so the order of the names matters.
int32 IndexOf(const char* const* names, size_t count, const std::string& name) {
  for (size_t i = 0; i < count; ++i) {
    if (name == names[i]) return static_cast<int32>(i);
  }
  return -1;
}

}  // namespace

bool ParseImageTarget(const std::string& target, ImageRequest& request) {
  request = ImageRequest();
  std::vector<std::string> parts = Split(target, '/');
  // "", "%24local", kind, id, suffix [, size]
  if (parts.size() != 5 && parts.size() != 6) return false;
  if (!parts[0].empty() || (parts[1] != "%24local" && parts[1] != "$local")) return false;
  uint64 id = 0;
  // Nineteen digits stay below 2^64, so Digits cannot wrap; the second test then refuses
  // 9223372036854775808 and above, which would not fit the signed id.
  if (!Digits(parts[3], 19, id) || id > static_cast<uint64>(INT64_MAX)) return false;
  request.id = static_cast<int64>(id);
  const std::string& suffix = parts[4];
  bool sized = parts.size() == 6;
  if (parts[2] == "a") {
    static const char* const kCovers[] = {"c1", "c2", "c3", "c4"};
    request.object = ImageRequest::kAlbum;
    // `kind` stays -1 here, which tells the responder to use the width and height.
    if (suffix == "cc") return sized && Size(parts[5], request);
    request.kind = IndexOf(kCovers, 4, suffix);
    return request.kind >= 0 && !sized;
  }
  if (parts[2] == "p") {
    request.object = ImageRequest::kPicture;
    // For a picture these two suffixes choose a fitting and need a size, unlike the album covers
    // of the same spelling.
    if (suffix == "c1" || suffix == "c2") {
      request.variant = suffix == "c1" ? 0 : 1;
      return sized && Size(parts[5], request);
    }
    request.kind = IndexOf(repos::kImageKindSuffixes, repos::kImageKindCount, suffix);
    return request.kind >= 0 && !sized;
  }
  return false;
}

}  // namespace net
