/*
 * Loads small thumbnails for a window, on the spot when they are cached and otherwise on worker
 * threads. Request queues the uncached ones under the monitor, a worker in Run takes one at a
 * time, and Deliver has Load make the bitmap and posts it to the window given to Start. The
 * monitor guards the queue and the stop flag and is released during the slow loading. Start has to
 * come before Request, because a queued entry keeps the target window of that moment.
 */
#include "picture_loader.h"

#include <memory>
#include <new>

#include "image/image.h"
#include "image_bitmap.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/guards.h"
#include "repos/repository.h"
#include "winkit/posted_records.h"

namespace tovemo {
namespace {

// The reference returned belongs to the caller; Load adopts it, so another source has to hand one
// over too.
image::IImageProcessor* ModuleProcessor() {
  image::IImageProcessor* processor = nullptr;
  KEL::ServiceByContract(image::kImageProcessorContractId, &processor);
  return processor;
}

}  // namespace

PictureLoader::PictureLoader(ProcessorSource processor) : m_processor(processor ? processor : &ModuleProcessor) {
  m_monitor = KEL_MonitorCreate();
  if (!m_monitor) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
}

PictureLoader::~PictureLoader() {
  try {
    Stop();
  } catch (...) {
    KEL::ReportException("tovemo", "stopping the picture loader");
  }
  KEL::DestroyKelMonitor(m_monitor);
}

void PictureLoader::Start(HWND target) {
  KEL::MonitorGuard guard(m_monitor);
  guard.Enter();
  // A second Start while running changes nothing, not even the target.
  if (m_threadCount > 0) return;
  m_target = target;
  m_stop = 0;
  // The full count is set before the threads start, and a failed start is only reported, so Stop
  // still goes through its whole shutdown.
  m_threadCount = kLoaderThreads;
  for (int i = 0; i < kLoaderThreads; ++i) {
    try {
      if (!m_threads[i].Start([this] { KEL::GuardedThreadMain("tovemo", "a picture loader's thread", [this] { Run(); }); },
                              L"tovemo: a picture loader's thread"))
        KEL::ThrowFailure();
    } catch (...) {
      KEL::ReportException("tovemo", "starting a picture loader's thread");
    }
  }
}

void PictureLoader::Stop() {
  KEL::MonitorGuard guard(m_monitor);
  guard.Enter();
  if (m_threadCount == 0) return;
  m_stop = 1;
  m_requests.clear();
  guard.NotifyAll();
  // A worker woken from Wait needs the monitor to see the stop flag, so holding it across the
  // joins would deadlock.
  guard.Exit();
  // The workers hand results over only by posting, so joining here cannot
  // wait on this thread.
  for (int i = 0; i < kLoaderThreads; ++i) m_threads[i].Join();
  guard.Enter();
  m_threadCount = 0;
  // Cleared only after the joins, because Load reads it on the workers.
  m_target = nullptr;
  m_stop = 0;
  m_requests.clear();
}

HBITMAP PictureLoader::Request(repos::IPicture* picture, int width, int height) {
  if (!picture) return nullptr;
  int32 cached = 0;
  if (KEL_SUCCEEDED(picture->IsImageCached(repos::kImageSmallThumbnail, &cached)) && cached) {
    try {
      return Load(width, height, picture, repos::kImageSmallThumbnail);
    } catch (const std::exception&) {
      KEL::ReportExceptionOnce("tovemo", "loading a cached picture");
      // Null here does not mean queued: a cached picture that fails to load is not tried again in
      // the background.
      return nullptr;
    }
  }
  KEL::MonitorGuard guard(m_monitor);
  guard.Enter();
  try {
    m_requests.push_back(
        {m_target, kelcore::InterfacePtr<repos::IPicture>(picture), repos::kImageSmallThumbnail, width, height});
  } catch (const std::bad_alloc&) {
    KEL::ReportExceptionOnce("tovemo", "queueing a picture's request");
    return nullptr;
  }
  guard.NotifyAll();
  return nullptr;
}

void PictureLoader::ClearRequests() {
  KEL::MonitorGuard guard(m_monitor);
  guard.Enter();
  m_requests.clear();
}

size_t PictureLoader::PendingCount() {
  KEL::MonitorGuard guard(m_monitor);
  guard.Enter();
  return m_requests.size();
}

HBITMAP PictureLoader::Load(int width, int height, repos::IPicture* picture, int32_t kind) {
  kelcore::InterfacePtr<image::IImage> picture_image;
  KEL::CheckResult(picture->GetImage(kind, picture_image.Receive()));
  if (!picture_image) KEL::ThrowComError(KEL_E_FAIL);
  // A zero width or height skips the scaling and keeps the image's own size.
  if (width && height) {
    kelcore::InterfacePtr<image::IImageProcessor> processor =
        kelcore::InterfacePtr<image::IImageProcessor>::Adopt(m_processor());
    if (!processor) KEL::ThrowComError(KEL_E_FAIL);
    kelcore::InterfacePtr<image::IImage> scaled;
    KEL::CheckResult(processor->ScaleImage(picture_image.Get(), width, height, image::kFilterGood,
                                           image::kScaleKeepAspect, scaled.Receive()));
    picture_image = scaled;
  }
  HWND target = m_target;
  HDC dc = GetDC(target);
  HBITMAP bitmap = CreateBitmapFromImage(dc, picture_image.Get());
  if (dc) ReleaseDC(target, dc);
  return bitmap;
}

void PictureLoader::Deliver(const Request_& request) {
  HBITMAP bitmap = nullptr;
  try {
    bitmap = Load(request.width, request.height, request.picture.Get(), request.kind);
  } catch (const std::exception&) {
    KEL::ReportExceptionOnce("tovemo", "loading a picture");
    // The record is still posted, with the picture's id and a null bitmap.
    bitmap = nullptr;
  }
  std::unique_ptr<PictureLoadedRecord> record(new (std::nothrow) PictureLoadedRecord);
  if (!record || !::IsWindow(request.target)) {
    // No record owns the bitmap yet, so it is deleted by hand.
    if (bitmap) DeleteObject(bitmap);
    return;
  }
  int64 id = -1;
  request.picture->GetId(&id);
  record->pictureId = id;
  record->kind = request.kind;
  record->bitmap = bitmap;
  winkit::PostRecord(request.target, WM_PICTURELOADED, 0, std::move(record));
}

void PictureLoader::Run() {
  KEL::MonitorGuard guard(m_monitor);
  guard.Enter();
  if (m_stop) return;
  guard.Exit();
  for (;;) {
    guard.Enter();
    if (m_stop) break;
    if (m_requests.empty()) {
      // NotifyAll can wake both workers for one request; the one that finds the list empty goes
      // round again.
      guard.Wait();
      if (m_stop) break;
      if (m_requests.empty()) {
        guard.Exit();
        continue;
      }
    }
    // The copy holds its own reference to the picture, so ClearRequests cannot release it during
    // the load.
    Request_ request = m_requests.front();
    m_requests.pop_front();
    guard.Exit();
    Deliver(request);
  }
}

}  // namespace tovemo
