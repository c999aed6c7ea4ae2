/*
 * Builds thumbnails on worker threads and posts each result to the grid's window. The grid's
 * thread queues duplicates with Request and sets the work event with EndRequests; a thread in Run
 * takes one picture under m_lock, builds its bitmap outside the lock and posts the record. m_lock
 * also guards m_building and m_idleReported, which decide when the idle report is due. Start sets
 * up the window and the events before the threads run, and Stop must join the threads before it
 * closes the events.
 */
#include "thumbnail_loader.h"

#include "image/image.h"
#include "image_bitmap.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "thumb_layout.h"
#include "winkit/lock_scope.h"
#include "winkit/posted_records.h"
#include "winkit/thread.h"

namespace tovemo {

namespace {

using winkit::LockScope;

// The thumbnail at exactly the size the grid draws it, so painting copies
// it 1:1 (the image module rounds where the grid's layout truncates).
kelcore::InterfacePtr<image::IImage> AtGridSize(const ThumbLayout& layout, image::IImage* thumbnail,
                                                repos::IPicture* picture) {
  kelcore::InterfacePtr<image::IImage> result(thumbnail);
  uint32 width = 0, height = 0, pictureWidth = 0, pictureHeight = 0;
  if (thumbnail->GetWidth(&width) < 0 || thumbnail->GetHeight(&height) < 0) return result;
  if (picture->GetImageWidth(&pictureWidth) < 0 || picture->GetImageHeight(&pictureHeight) < 0) return result;
  if (pictureWidth == 0 || pictureHeight == 0 || pictureWidth > 0x7FFFFFFF || pictureHeight > 0x7FFFFFFF)
    return result;
  const SIZE fitted = layout.FittedSize(static_cast<int>(pictureWidth), static_cast<int>(pictureHeight));
  if (fitted.cx <= 0 || fitted.cy <= 0) return result;
  // A difference of one pixel each way is resized away: for a fitted 120 x 79, a thumbnail of 120
  // x 80 is resized, while one of 120 x 82 comes back unchanged, as it does when resizing fails.
  if (static_cast<uint32>(fitted.cx) == width && static_cast<uint32>(fitted.cy) == height) return result;
  // Only a rounding step apart: anything further is another picture's size.
  if (static_cast<int>(width) - fitted.cx > 1 || fitted.cx - static_cast<int>(width) > 1 ||
      static_cast<int>(height) - fitted.cy > 1 || fitted.cy - static_cast<int>(height) > 1)
    return result;
  kelcore::InterfacePtr<image::IImageProcessor> processor;
  try {
    KEL::ServiceByCid(image::kImageProcessorCid, processor.Receive());
  } catch (...) {
    KEL::ReportExceptionOnce("tovemo", "finding the image processor for a thumbnail");
    return result;
  }
  kelcore::InterfacePtr<image::IImage> resized;
  if (processor && processor->ResizeImage(thumbnail, fitted.cx, fitted.cy, image::kFilterGood, resized.Receive()) >= 0 && resized)
    return resized;
  return result;
}

}  // namespace

ThumbnailLoader::ThumbnailLoader(const ThumbLayout& layout) : m_layout(layout) {
  InitializeCriticalSectionAndSpinCount(&m_lock, 0);
}

ThumbnailLoader::~ThumbnailLoader() {
  Stop();
  DeleteCriticalSection(&m_lock);
}

bool ThumbnailLoader::Start(HWND grid, UINT readyMessage) {
  if (m_threadCount > 0) return true;
  m_grid = grid;
  m_readyMessage = readyMessage;
  m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_workEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_stopEvent || !m_workEvent) {
    Stop();
    return false;
  }
  for (int i = 0; i < kThreadCount; ++i) {
    // Input stays ahead of thumbnails.
    if (!m_threads[i].Start([this] { KEL::GuardedThreadMain("tovemo", "the thumbnail loader's thread", [this] { Run(); }); },
                            L"tovemo: the thumbnail loader's thread", THREAD_PRIORITY_BELOW_NORMAL)) {
      Stop();
      return false;
    }
    // Counted only once started, so Stop joins just the threads that exist: if the third fails, it
    // joins 0 and 1.
    ++m_threadCount;
  }
  return true;
}

void ThumbnailLoader::Stop() {
  if (m_stopEvent) SetEvent(m_stopEvent);
  for (int i = 0; i < m_threadCount; ++i) m_threads[i].Join();
  m_threadCount = 0;
  if (m_workEvent) {
    ResetEvent(m_workEvent);
    CloseHandle(m_workEvent);
    m_workEvent = nullptr;
  }
  if (m_stopEvent) {
    ResetEvent(m_stopEvent);
    CloseHandle(m_stopEvent);
    m_stopEvent = nullptr;
  }
  // Taken after the joins: a thread ending its last picture needs this lock, so holding it while
  // joining would deadlock.
  LockScope hold(m_lock);
  m_requests.clear();
  m_building = 0;
  m_idleReported = true;
}

void ThumbnailLoader::Clear() {
  LockScope hold(m_lock);
  if (m_workEvent) ResetEvent(m_workEvent);
  m_requests.clear();
}

// The duplicate is made before the lock is taken, so the threads are not held up by it. A picture
// that cannot be duplicated is skipped, and no record comes for it.
void ThumbnailLoader::Request(repos::IPicture* picture) {
  if (!picture) return;
  kelcore::InterfacePtr<repos::IResource> copy;
  if (picture->Duplicate(copy.Receive()) < 0 || !copy) return;
  kelcore::InterfacePtr<repos::IPicture> duplicate;
  if (copy->QueryInterface(repos::IPicture::kIID, duplicate.ReceiveVoid()) < 0 || !duplicate) return;
  LockScope hold(m_lock);
  m_requests.push_back(std::move(duplicate));
}

void ThumbnailLoader::EndRequests() {
  LockScope hold(m_lock);
  if (!m_workEvent) return;
  if (m_requests.empty()) {
    ResetEvent(m_workEvent);
  } else {
    // Arms the next idle report. The event is set under the same lock, so no thread can reset it
    // in between.
    m_idleReported = false;
    SetEvent(m_workEvent);
  }
}

size_t ThumbnailLoader::PendingCount() {
  LockScope hold(m_lock);
  return m_requests.size();
}

bool ThumbnailLoader::Idle() {
  LockScope hold(m_lock);
  return IdleLocked();
}

bool ThumbnailLoader::IdleLocked() const { return m_requests.empty() && m_building == 0; }

// Needs m_lock held. With the last two pictures in two threads, the first to finish brings
// m_building from 2 to 1 and reports nothing; the second brings it to 0 and posts.
void ThumbnailLoader::ReportIdleLocked() {
  if (m_idleReported || !IdleLocked()) return;
  m_idleReported = true;
  PostMessageW(m_grid, m_readyMessage, 0, 0);
}

void ThumbnailLoader::Run() {
  HDC reference = GetDC(m_grid);
  // When both events are set the wait returns the lower index, so stopping comes before any
  // remaining work.
  HANDLE handles[2] = {m_stopEvent, m_workEvent};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, kWaitMs);
    if (woke == WAIT_TIMEOUT) continue;
    if (woke != WAIT_OBJECT_0 + 1) break;  // stop, or the wait failed
    kelcore::InterfacePtr<repos::IPicture> picture;
    {
      LockScope hold(m_lock);
      if (m_requests.empty()) {
        // Reset under the lock, so a request added meanwhile keeps the event set.
        ResetEvent(m_workEvent);
        ReportIdleLocked();
        continue;
      }
      picture = std::move(m_requests.front());
      m_requests.pop_front();
      // Counted under the same lock that took the picture off the list, so Idle cannot miss it in
      // between.
      ++m_building;
    }
    std::unique_ptr<ThumbnailRecord> record;
    try {
      record = Build(reference, picture.Get());
    } catch (...) {
      KEL::ReportExceptionOnce("tovemo", "building a thumbnail");
    }
    // Build threw: the grid still gets a record without a bitmap, so it learns that this picture
    // failed. If even that allocation fails, the thread goes on without posting.
    if (!record) {
      record.reset(new (std::nothrow) ThumbnailRecord);
      if (record) picture->GetId(&record->m_pictureId);
    }
    picture.Reset();
    if (record) winkit::PostRecord(m_grid, m_readyMessage, 0, std::move(record));
    LockScope hold(m_lock);
    // Lowered after the record is posted, so the idle report cannot overtake it.
    --m_building;
    ReportIdleLocked();
  }
  if (reference) ReleaseDC(m_grid, reference);
}

// A missing thumbnail is no error here: the record goes back with the id alone. An id that cannot
// be read throws, and Run catches that.
std::unique_ptr<ThumbnailRecord> ThumbnailLoader::Build(HDC reference, repos::IPicture* picture) {
  std::unique_ptr<ThumbnailRecord> record(new ThumbnailRecord);
  KEL::CheckResult(picture->GetId(&record->m_pictureId));
  kelcore::InterfacePtr<image::IImage> thumbnail;
  if (picture->GetImage(repos::kImageThumbnail, thumbnail.Receive()) < 0 || !thumbnail) return record;
  kelcore::InterfacePtr<image::IImage> sized = AtGridSize(m_layout, thumbnail.Get(), picture);
  record->m_bitmap = CreateBitmapFromImage(reference, sized.Get());
  return record;
}

}  // namespace tovemo
