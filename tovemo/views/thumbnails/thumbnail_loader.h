// The loader threads of one thumbnail grid: a first-in first-out list of
// pictures to build thumbnails for, guarded by a critical section, and a
// stop and a work event (manual-reset) that the threads wait on with a
// 500 ms time-out. Each thumbnail goes back to the grid as a posted
// ThumbnailRecord; when the list runs dry and no thread is still building,
// one idle report (lParam 0) follows, once per busy-to-idle change.
//
// The user-interface thread fills the list (BeginRequests, Request,
// EndRequests) and stops the threads before the grid window goes.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>

#include "kel/interface_ptr.h"
#include "repos/resources.h"
#include "thumb_layout.h"
#include "winkit/thread.h"

namespace tovemo {

// What a loader posts: the thumbnail (owned until the grid takes it) and the
// picture's id. A record without bitmap means the thumbnail could not be built.
struct ThumbnailRecord {
  ~ThumbnailRecord() {
    if (m_bitmap) DeleteObject(m_bitmap);
  }
  HBITMAP TakeBitmap() {
    HBITMAP bitmap = m_bitmap;
    m_bitmap = nullptr;
    return bitmap;
  }
  HBITMAP m_bitmap = nullptr;
  int64 m_pictureId = -1;
};

class ThumbnailLoader {
 public:
  static constexpr int kThreadCount = 3;
  static constexpr DWORD kWaitMs = 500;

  // Sizes each thumbnail to the cells of `layout`.
  explicit ThumbnailLoader(const ThumbLayout& layout);
  ~ThumbnailLoader();
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  // Starts the threads for `grid` (below normal priority); false when an
  // event or a thread cannot be made (those made are stopped again).
  bool Start(HWND grid, UINT readyMessage);
  // Sets the stop event and waits for every thread; then closes the handles.
  void Stop();
  bool Running() const { return m_threadCount > 0; }

  // Empties the list (paint starts with it, SetAlbum too) and resets the work event.
  void Clear();
  // A duplicate of the picture at the end of the list.
  void Request(repos::IPicture* picture);
  // Wakes the threads when the list holds requests, else lets them sleep.
  void EndRequests();
  size_t PendingCount();
  // No request waits and none is being built: every answer has been posted.
  bool Idle();

 private:
  void Run();
  std::unique_ptr<ThumbnailRecord> Build(HDC reference, repos::IPicture* picture);
  bool IdleLocked() const;
  void ReportIdleLocked();

  const ThumbLayout m_layout;
  CRITICAL_SECTION m_lock;
  HANDLE m_stopEvent = nullptr;
  HANDLE m_workEvent = nullptr;
  winkit::Thread m_threads[kThreadCount];
  int m_threadCount = 0;
  HWND m_grid = nullptr;
  UINT m_readyMessage = 0;
  std::deque<kelcore::InterfacePtr<repos::IPicture>> m_requests;
  int m_building = 0;         // requests taken and not yet posted
  bool m_idleReported = true;  // no requests since the last idle report
};

}  // namespace tovemo
