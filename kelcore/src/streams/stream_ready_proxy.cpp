// The proxy holds a reference on itself for as long as its event is
// posted. A proxy whose event never ran hands the real callback to a new
// proxy on the target's thread, so that it is called and released there.
#include "streams/stream_ready_proxy.h"

#include <new>

#include "kel/interface_ptr.h"
#include "runtime/object_support.h"

namespace kelcore {

namespace {

// Turns each callback interface's own method into Post.
struct InputAdapter : qvIInputStreamCallback {
  using Stream = qvIAsyncInputStream;
  using Callback = qvIInputStreamCallback;
  KEL_METHOD OnInputStreamReady(qvIAsyncInputStream* stream) override { return Post(stream); }
  virtual qvresult Post(Stream* stream) = 0;
  static void Invoke(Callback* callback, Stream* stream) { callback->OnInputStreamReady(stream); }
};

struct OutputAdapter : qvIOutputStreamCallback {
  using Stream = qvIAsyncOutputStream;
  using Callback = qvIOutputStreamCallback;
  KEL_METHOD OnOutputStreamReady(qvIAsyncOutputStream* stream) override { return Post(stream); }
  virtual qvresult Post(Stream* stream) = 0;
  static void Invoke(Callback* callback, Stream* stream) { callback->OnOutputStreamReady(stream); }
};

template <class Adapter>
class ReadyProxy final : public Adapter {
  KEL_DECL_ATOMIC_REFCOUNT(ReadyProxy)

  using Stream = typename Adapter::Stream;
  using Callback = typename Adapter::Callback;

 public:
  ReadyProxy(Callback* callback, qvIEventTarget* target) : m_callback(callback), m_target(target) {
    m_record.proxy = this;
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<Callback>(this));
  }

  // Keeps the stream and posts the call to the target's thread.
  qvresult Post(Stream* stream) override {
    m_stream = InterfacePtr<Stream>(stream);
    qvInitEvent(&m_record.event, this, &ReadyProxy::Handle, &ReadyProxy::Destroy);
    this->AddRef();  // the event's
    if (KEL_FAILED(m_target->PostEvent(&m_record.event))) {
      this->Release();
      return KEL_E_FAIL;
    }
    return KEL_OK;
  }

 private:
  ~ReadyProxy() {
    if (!m_callback) return;
    bool here = false;
    if (KEL_SUCCEEDED(m_target->IsOnCurrentThread(&here)) && here) return;
    auto* carrier = new (std::nothrow) ReadyProxy(m_callback.Get(), m_target.Get());
    if (!carrier) return;  // out of memory: the callback is released here after all
    m_callback.Reset();
    carrier->AddRef();
    // If the post fails the carrier stays alive with its reference rather
    // than release the callback on this thread.
    if (KEL_SUCCEEDED(carrier->Post(nullptr))) carrier->Release();
  }

  // The event record handed to the target, and the way back to the proxy.
  struct Record {
    qvEvent event;
    ReadyProxy* proxy;
  };

  static ReadyProxy* Of(qvEvent* event) { return reinterpret_cast<Record*>(event)->proxy; }

  static void* __cdecl Handle(qvEvent* event) {
    ReadyProxy* proxy = Of(event);
    InterfacePtr<Callback> callback = proxy->m_callback;
    proxy->m_callback.Reset();
    if (callback) Adapter::Invoke(callback.Get(), proxy->m_stream.Get());
    return nullptr;
  }

  static void __cdecl Destroy(qvEvent* event) { Of(event)->Release(); }

  Record m_record;
  InterfacePtr<Stream> m_stream;
  InterfacePtr<Callback> m_callback;  // null once called
  InterfacePtr<qvIEventTarget> m_target;
};

template <class Adapter>
qvresult NewProxy(typename Adapter::Callback* callback, qvIEventTarget* target,
                  typename Adapter::Callback** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!callback || !target) return KEL_E_POINTER;
  auto* proxy = new (std::nothrow) ReadyProxy<Adapter>(callback, target);
  if (!proxy) return KEL_E_OUTOFMEMORY;
  proxy->AddRef();
  *out = proxy;
  return KEL_OK;
}

}  // namespace

qvresult NewInputReadyProxy(qvIInputStreamCallback* callback, qvIEventTarget* target,
                            qvIInputStreamCallback** out) {
  return NewProxy<InputAdapter>(callback, target, out);
}

qvresult NewOutputReadyProxy(qvIOutputStreamCallback* callback, qvIEventTarget* target,
                             qvIOutputStreamCallback** out) {
  return NewProxy<OutputAdapter>(callback, target, out);
}

}  // namespace kelcore
