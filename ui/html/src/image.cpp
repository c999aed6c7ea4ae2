/*
 * Loads images on a worker thread and decodes them into 32-bit pixels. Request queues a URL and
 * wakes the thread; Run takes URLs through Next, fetches and decodes each, and posts the result to
 * the target window. MakeImageBitmap turns decoded pixels into a GDI bitmap. The queue and the
 * stop flag are shared between threads and are touched only under m_lock.
 */
#include "html/image.h"

#include <objbase.h>
#include <wincodec.h>

#include <winkit/com_ptr.h>
#include <winkit/posted_records.h>

namespace html {

// Decodes the first frame only. The calling thread must have COM initialised, as Run does.
HRESULT DecodeImage(const std::string& bytes, DecodedImage* out) {
  if (bytes.empty()) return E_INVALIDARG;
  winkit::ComPtr<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Receive()));
  if (FAILED(hr)) return hr;
  winkit::ComPtr<IWICStream> stream;
  hr = factory->CreateStream(stream.Receive());
  if (FAILED(hr)) return hr;
  // The stream reads the caller's bytes in place, so they must stay unchanged until decoding ends.
  hr = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                    static_cast<DWORD>(bytes.size()));
  if (FAILED(hr)) return hr;
  winkit::ComPtr<IWICBitmapDecoder> decoder;
  hr = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Receive());
  if (FAILED(hr)) return hr;
  winkit::ComPtr<IWICBitmapFrameDecode> frame;
  hr = decoder->GetFrame(0, frame.Receive());
  if (FAILED(hr)) return hr;
  UINT width = 0, height = 0;
  hr = frame->GetSize(&width, &height);
  if (FAILED(hr)) return hr;
  // Checked before the pixel buffer is allocated, so the size an image claims cannot demand
  // unbounded memory.
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return E_INVALIDARG;
  winkit::ComPtr<IWICFormatConverter> converter;
  hr = factory->CreateFormatConverter(converter.Receive());
  if (FAILED(hr)) return hr;
  // Whatever the source format, the result is premultiplied BGRA with four bytes a pixel, one
  // element of pixels each.
  hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                             WICBitmapPaletteTypeCustom);
  if (FAILED(hr)) return hr;
  out->pixels.assign(static_cast<size_t>(width) * height, 0);
  // A 100 by 50 image has a stride of 400 bytes and a buffer of 20000.
  hr = converter->CopyPixels(nullptr, width * 4, width * height * 4, reinterpret_cast<BYTE*>(out->pixels.data()));
  if (FAILED(hr)) return hr;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  return S_OK;
}

HBITMAP MakeImageBitmap(const DecodedImage& image) {
  if (image.width <= 0 || image.height <= 0) return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = image.width;
  // A negative height makes the rows run top down, the order in which CopyPixels wrote them.
  info.bmiHeader.biHeight = -image.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof(uint32_t));
  // The caller owns the bitmap and releases it with DeleteObject.
  return bitmap;
}

ImageLoader::ImageLoader(HWND target, UINT message) : m_target(target), m_message(message) {
  InitializeCriticalSection(&m_lock);
  // An auto-reset event stays set until a wait consumes it, so a wake sent while the thread is
  // busy is not lost.
  m_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

ImageLoader::~ImageLoader() {
  EnterCriticalSection(&m_lock);
  m_stopping = true;
  m_queue.clear();
  LeaveCriticalSection(&m_lock);
  // Cancels a fetch in progress so that Join need not wait for it. The event and the lock go only
  // after the thread has ended, because it uses both.
  m_cancel.Cancel();
  if (m_thread.Running()) {
    SetEvent(m_wake);
    m_thread.Join();
  }
  if (m_wake) CloseHandle(m_wake);
  DeleteCriticalSection(&m_lock);
}

bool ImageLoader::Request(const std::wstring& url) {
  if (!m_wake) return false;
  // The thread starts with the first request.
  if (!m_thread.Running() && !m_thread.Start([this] { Run(); }, L"html: the image loader's thread")) return false;
  EnterCriticalSection(&m_lock);
  m_queue.push_back(url);
  LeaveCriticalSection(&m_lock);
  SetEvent(m_wake);
  return true;
}

bool ImageLoader::Next(std::wstring* url) {
  while (true) {
    EnterCriticalSection(&m_lock);
    bool stopping = m_stopping;
    // Several requests may share one wake, so the queue is checked again before each wait.
    // Stopping takes precedence over queued URLs.
    bool have = !m_queue.empty();
    if (have && !stopping) {
      *url = m_queue.front();
      m_queue.pop_front();
    }
    LeaveCriticalSection(&m_lock);
    if (stopping) return false;
    if (have) return true;
    // Waits outside the lock, so Request can add to the queue meanwhile.
    WaitForSingleObject(m_wake, INFINITE);
  }
}

void ImageLoader::Run() {
  HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::wstring url;
  while (Next(&url)) {
    std::unique_ptr<ImageResult> result(new ImageResult());
    result->url = url;
    std::string bytes;
    HRESULT hr;
    if (HasScheme(url, L"res")) {
      hr = LoadResource(url, kMaxImageBytes, &bytes);
    } else if (HasScheme(url, L"http")) {
      hr = FetchHttp(url, kMaxImageBytes, &m_cancel, &bytes);
    } else {
      // Any other scheme is refused without a load.
      hr = E_ACCESSDENIED;
    }
    if (SUCCEEDED(hr)) hr = DecodeImage(bytes, &result->image);
    // Failures are posted too, so the window gets an answer for them.
    result->result = hr;
    // Once cancelled, nothing more is posted to the window.
    if (m_cancel.Cancelled()) break;
    winkit::PostRecord(m_target, m_message, 0, std::move(result));
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace html
