/*
 * Opens the first frame of an in-memory picture through WIC, then either reports its size or
 * converts it to 32-bit BGRA and pushes it to a sink row by row. Both entry points enter COM,
 * build the chain from stream to frame with OpenFrame, and reject a zero side. Decoding then calls
 * the sink in a fixed order: Target, Begin, then Row from the top down.
 */
#include "wic_codec.h"

#include <windows.h>
#include <wincodec.h>

#include <vector>

#include "winkit/com_ptr.h"

namespace image {
namespace {

class ComScope {
 public:
  ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    // S_FALSE, for a thread already initialised in this mode, also counts as success and needs its
    // matching CoUninitialize; RPC_E_CHANGED_MODE took no reference, so it must not release one.
    if (SUCCEEDED(m_hr)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // RPC_E_CHANGED_MODE: the thread is in an apartment of its own, usable too.
  bool Usable() const { return SUCCEEDED(m_hr) || m_hr == RPC_E_CHANGED_MODE; }

 private:
  HRESULT m_hr;
};

// Failures of the decoder itself say the data is bad; others are the
// platform's.
qvresult DecoderResult(HRESULT hr) {
  if (hr == E_OUTOFMEMORY) return KEL_E_OUTOFMEMORY;
  return IMAGE_E_CORRUPT;
}

struct Frame {
  winkit::ComPtr<IWICImagingFactory> factory;
  winkit::ComPtr<IWICStream> stream;
  winkit::ComPtr<IWICBitmapDecoder> decoder;
  winkit::ComPtr<IWICBitmapFrameDecode> frame;
};

HRESULT OpenFrame(const uint8* data, size_t size, Frame& f) {
  // InitializeFromMemory takes a DWORD length, so a larger size would be cut short by the cast
  // below.
  if (size > 0xFFFFFFFFu) return E_INVALIDARG;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                f.factory.ReceiveVoid());
  if (FAILED(hr)) return hr;
  hr = f.factory->CreateStream(f.stream.Receive());
  if (FAILED(hr)) return hr;
  // The stream reads the caller's bytes in place without copying them, so `data` must outlive the
  // Frame.
  hr = f.stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
  if (FAILED(hr)) return hr;
  hr = f.factory->CreateDecoderFromStream(f.stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                          f.decoder.Receive());
  if (FAILED(hr)) return hr;
  return f.decoder->GetFrame(0, f.frame.Receive());
}

}  // namespace

qvresult ReadWicSize(const uint8* data, size_t size, uint32* width, uint32* height) noexcept {
  try {
    ComScope com;
    if (!com.Usable()) return KEL_E_FAIL;
    // Declared after `com` so that its interfaces are released before CoUninitialize runs.
    Frame f;
    HRESULT hr = OpenFrame(data, size, f);
    if (FAILED(hr)) return DecoderResult(hr);
    UINT w = 0, h = 0;
    hr = f.frame->GetSize(&w, &h);
    if (FAILED(hr) || w == 0 || h == 0) return IMAGE_E_CORRUPT;
    *width = w;
    *height = h;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult DecodeWithWic(const uint8* data, size_t size, ImageSink& sink) noexcept {
  try {
    ComScope com;
    if (!com.Usable()) return KEL_E_FAIL;
    Frame f;
    HRESULT hr = OpenFrame(data, size, f);
    if (FAILED(hr)) return DecoderResult(hr);
    UINT w = 0, h = 0;
    hr = f.frame->GetSize(&w, &h);
    if (FAILED(hr) || w == 0 || h == 0) return IMAGE_E_CORRUPT;
    uint32 outWidth = 0, outHeight = 0;
    // The sink can refuse the dimensions here, before any pixels are converted.
    if (!sink.Target(w, h, &outWidth, &outHeight)) return sink.Code();

    winkit::ComPtr<IWICFormatConverter> converter;
    hr = f.factory->CreateFormatConverter(converter.Receive());
    if (FAILED(hr)) return DecoderResult(hr);
    hr = converter->Initialize(f.frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
    if (FAILED(hr)) return DecoderResult(hr);
    if (!sink.Begin(w, h, true)) return sink.Code();

    // Bands of rows keep the memory at a few rows of the full width.
    const UINT band = 32;
    const UINT stride = w * 4;
    std::vector<uint8> buffer(static_cast<size_t>(stride) * band);
    for (UINT y = 0; y < h; y += band) {
      // The last band may be shorter: a height of 70 gives bands of 32, 32 and 6 rows.
      UINT rows = h - y < band ? h - y : band;
      WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(w), static_cast<INT>(rows)};
      // Pixels are converted on demand here, so damaged data may fail only after the sink has
      // received earlier rows.
      hr = converter->CopyPixels(&rect, stride, stride * rows, buffer.data());
      if (FAILED(hr)) return DecoderResult(hr);
      for (UINT r = 0; r < rows; ++r)
        if (!sink.Row(buffer.data() + static_cast<size_t>(r) * stride)) return sink.Code();
    }
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

}  // namespace image
