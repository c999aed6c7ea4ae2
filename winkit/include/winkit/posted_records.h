// Pointers carried by private window messages.
//
// Posted records: a heap record (or a referenced object) posted to a window
// is registered for that window and message before PostMessage; when the
// post fails it is withdrawn and freed; the receiver takes it back through
// the registry, which refuses any pointer it does not hold for that window
// and message (so a message forged by another sender carries nothing); and
// whatever is still registered when the window is destroyed is freed
// (winkit's windows do it at WM_NCDESTROY). Safe from any thread.
//
//   // loader thread
//   winkit::PostRecord(grid, WM_THUMBNAILREADY, 0, std::make_unique<Thumbnail>(...));
//   // grid, on its own thread
//   std::unique_ptr<Thumbnail> record = winkit::TakeRecord<Thumbnail>(window, message, lParam);
//   if (!record) return 0;  // forged or already drained
//
// Sent pointers: a pointer valid only during a SendMessage is announced for
// that window and message while the call runs; the receiver accepts it only
// when its sender announced it, from the sending thread (a same-thread send)
// or from another thread while the receiver is inside a cross-thread send.
#pragma once

#include <windows.h>

#include <memory>

namespace winkit {

typedef void (*RecordDeleter)(void* record);

namespace internal {
bool RegisterRecord(HWND window, UINT message, void* record, RecordDeleter deleter);
// True when the record was still registered (and is now the caller's).
bool WithdrawRecord(HWND window, UINT message, void* record, RecordDeleter deleter);
void* TakeRecord(HWND window, UINT message, LPARAM lParam, RecordDeleter deleter);
bool PostRegistered(HWND window, UINT message, WPARAM wParam, void* record, RecordDeleter deleter);

template <class T>
void DeleteRecord(void* record) {
  delete static_cast<T*>(record);
}
template <class T>
void ReleaseReference(void* object) {
  static_cast<T*>(object)->Release();
}

void AnnounceSent(HWND window, UINT message, const void* pointer);
void WithdrawSent(HWND window, UINT message, const void* pointer);
const void* AcceptSent(HWND window, UINT message, LPARAM lParam);
}  // namespace internal

// Posts `record` as lParam; the registry owns it until the receiver takes
// it. False when the post failed (the record is then freed). A null record
// posts lParam 0 and registers nothing.
template <class T>
bool PostRecord(HWND window, UINT message, WPARAM wParam, std::unique_ptr<T> record) {
  return internal::PostRegistered(window, message, wParam, record.release(), &internal::DeleteRecord<T>);
}

// The record posted to `window` as `message` with PostRecord<T>, or null for
// any other pointer (never posted, another type, taken or drained already).
template <class T>
std::unique_ptr<T> TakeRecord(HWND window, UINT message, LPARAM lParam) {
  return std::unique_ptr<T>(
      static_cast<T*>(internal::TakeRecord(window, message, lParam, &internal::DeleteRecord<T>)));
}

// Posts a reference-counted object (COM or framework layout): one reference
// is added for the message and released on a failed post or at the drain.
// The same object may be posted again while queued; each post carries its
// own reference and is taken back once.
template <class T>
bool PostReference(HWND window, UINT message, WPARAM wParam, T* object) {
  if (object) object->AddRef();
  return internal::PostRegistered(window, message, wParam, object, &internal::ReleaseReference<T>);
}

// The object posted with PostReference<T>, with the message's reference now
// the caller's; null for any other pointer.
template <class T>
T* TakeReference(HWND window, UINT message, LPARAM lParam) {
  return static_cast<T*>(internal::TakeRecord(window, message, lParam, &internal::ReleaseReference<T>));
}

// Frees every record still registered for `window`.
void DrainPostedRecords(HWND window);
// Records registered now (all windows); for tests and diagnostics.
size_t PostedRecordCount();

// SendMessage with a pointer that is valid during the call.
template <class T>
LRESULT SendPointer(HWND window, UINT message, WPARAM wParam, T* pointer) {
  internal::AnnounceSent(window, message, pointer);
  LRESULT result = SendMessageW(window, message, wParam, reinterpret_cast<LPARAM>(pointer));
  internal::WithdrawSent(window, message, pointer);
  return result;
}

// The pointer of a SendPointer to this window and message, or null.
template <class T>
T* AcceptSentPointer(HWND window, UINT message, LPARAM lParam) {
  return static_cast<T*>(const_cast<void*>(internal::AcceptSent(window, message, lParam)));
}

}  // namespace winkit
