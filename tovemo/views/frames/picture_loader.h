// Builds the picture bar's small thumbnails in the background: two
// threads take requests from a list guarded by one monitor, make
// a bitmap of each picture's small thumbnail scaled to the tile size, and
// post it to the bar as WM_PICTURELOADED through winkit's posted-record
// channel (a failed post or a record still queued when the bar goes away
// is freed with its bitmap; a forged message carries nothing).
//
// Owned by the bar.
// Start, Stop and Request run on the bar's thread.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <list>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "winkit/thread.h"

namespace repos {
struct IPicture;
}
namespace image {
struct IImageProcessor;
}

namespace tovemo {

constexpr UINT WM_PICTURELOADED = 0x8C81;

// What a loader thread hands the bar. The bitmap belongs to the record
// until the receiver takes it.
struct PictureLoadedRecord {
  int64_t pictureId = -1;
  int32_t kind = 0;
  HBITMAP bitmap = nullptr;

  PictureLoadedRecord() = default;
  ~PictureLoadedRecord() {
    if (bitmap) DeleteObject(bitmap);
  }
  PictureLoadedRecord(const PictureLoadedRecord&) = delete;
  PictureLoadedRecord& operator=(const PictureLoadedRecord&) = delete;
  HBITMAP TakeBitmap() {
    HBITMAP taken = bitmap;
    bitmap = nullptr;
    return taken;
  }
};
static_assert(sizeof(PictureLoadedRecord) == KEL_LAYOUT(16, 24), "the loaded-picture record");

class PictureLoader {
 public:
  // Where the scaling service comes from; the image module's processor
  // service unless a test gives its own.
  typedef image::IImageProcessor* (*ProcessorSource)();

  explicit PictureLoader(ProcessorSource processor = nullptr);
  virtual ~PictureLoader();
  PictureLoader(const PictureLoader&) = delete;
  PictureLoader& operator=(const PictureLoader&) = delete;

  void Start(HWND target);
  void Stop();
  // The bitmap at once when the picture's small thumbnail is cached (the
  // caller deletes it); otherwise queued, and null.
  HBITMAP Request(repos::IPicture* picture, int width, int height);
  // Releases every queued request.
  void ClearRequests();
  HBITMAP Load(int width, int height, repos::IPicture* picture, int32_t kind);

  bool Running() const { return m_threadCount > 0; }
  size_t PendingCount();
  HWND Target() const { return m_target; }

 private:
  struct Request_ {
    HWND target;
    kelcore::InterfacePtr<repos::IPicture> picture;
    int32_t kind;
    int width;
    int height;
  };
  // A loader thread: takes requests until the loader stops.
  void Run();
  // One request's work on a loader thread.
  void Deliver(const Request_& request);

  KEL_Monitor* m_monitor = nullptr;
  HWND m_target = nullptr;
  static constexpr int kLoaderThreads = 2;
  winkit::Thread m_threads[kLoaderThreads];
  int m_threadCount = 0;
  volatile uint8_t m_stop = 0;
  std::list<Request_> m_requests;
  ProcessorSource m_processor;
};

}  // namespace tovemo
