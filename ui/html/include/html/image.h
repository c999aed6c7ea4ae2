// Images of a page: decoding (the platform's imaging component, into
// premultiplied 32-bit pixels), the bitmap a page draws, and the loader
// thread that fetches and decodes in the background and posts each result
// to the page window.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <winkit/gdi.h>
#include <winkit/thread.h>

#include "html/resource_url.h"

namespace html {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // premultiplied BGRA, rows top to bottom
};

constexpr int kMaxImageSide = 8192;
constexpr size_t kMaxImageBytes = 32u << 20;

// Decodes PNG, JPEG, GIF, BMP and the other formats the platform reads.
// The calling thread has COM initialised.
HRESULT DecodeImage(const std::string& bytes, DecodedImage* out);
// A top-down 32-bit DIB section holding the pixels, or null.
HBITMAP MakeImageBitmap(const DecodedImage& image);

struct ImageResource {
  enum class State { kLoading, kLoaded, kFailed };
  State state = State::kLoading;
  std::wstring url;
  winkit::UniqueBitmap bitmap;
  int width = 0;
  int height = 0;
};

// What the loader posts (winkit::PostRecord) for each request.
struct ImageResult {
  std::wstring url;
  HRESULT result = E_FAIL;
  DecodedImage image;
};

class ImageLoader {
 public:
  // Results go to `target` as `message` records.
  ImageLoader(HWND target, UINT message);
  // Stops: the fetch in flight is cancelled and the thread joined.
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Queues a URL (res:// or loopback http://); false when the thread could
  // not be started (the caller treats the image as failed).
  bool Request(const std::wstring& url);

 private:
  void Run();
  bool Next(std::wstring* url);

  HWND m_target;
  UINT m_message;
  winkit::Thread m_thread;
  HANDLE m_wake = nullptr;
  CRITICAL_SECTION m_lock;
  std::deque<std::wstring> m_queue;
  bool m_stopping = false;
  FetchCancel m_cancel;
};

}  // namespace html
