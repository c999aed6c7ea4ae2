// Plain reference count: the wrapper belongs to one thread.
#include "streams/scriptable_input_stream.h"

#include <algorithm>

#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "kel/memory.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"

namespace kelcore {

namespace {

// Until Init has supplied a stream, Close, Available and Read have nothing to forward to and fail.
// Nothing is buffered here between calls.
class ScriptableInputStream final : public qvIScriptableInputStream {
  KEL_DECL_PLAIN_REFCOUNT(ScriptableInputStream)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIScriptableInputStream>(this));
  }

  KEL_METHOD Close() override {
    if (!m_stream) return KEL_E_NOT_INITIALIZED;
    // m_stream stays set after closing, so later calls still reach the inner stream and it decides
    // their result.
    return m_stream->Close();
  }

  KEL_METHOD Init(qvIInputStream* stream) override {
    if (!stream) return KEL_E_POINTER;
    m_stream = InterfacePtr<qvIInputStream>(stream);
    return KEL_OK;
  }

  KEL_METHOD Available(uint32* out) override {
    if (!m_stream) return KEL_E_NOT_INITIALIZED;
    return m_stream->Available(out);
  }

  // On success the caller owns the block, which comes from KEL_Alloc; on failure *out stays null.
  KEL_METHOD Read(uint32 count, char** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (!m_stream) return KEL_E_NOT_INITIALIZED;
    uint32 available = 0;
    qvresult rv = m_stream->Available(&available);
    if (KEL_FAILED(rv)) return rv;
    // Limiting the request to what is ready bounds the allocation: a count of 1000 with 10 bytes
    // available takes 11 bytes, not 1001.
    const uint32 wanted = std::min(count, available);
    // The terminator's byte is counted in 64 bits: 0xFFFFFFFF + 1 is no block.
    const uint64 size = uint64(wanted) + 1;
    if (size > 0xFFFFFFFFu) return KEL_E_OUTOFMEMORY;
    char* block = static_cast<char*>(KEL_Alloc(static_cast<uint32>(size)));
    if (!block) return KEL_E_OUTOFMEMORY;
    uint32 read = 0;
    rv = m_stream->Read(block, wanted, &read);
    if (KEL_FAILED(rv)) {
      KEL_Free(block);
      return rv;
    }
    // The stream may deliver fewer bytes than it announced, so the terminator follows the bytes
    // reported; the min keeps it inside the block whatever count comes back.
    block[std::min(read, wanted)] = 0;
    *out = block;
    return KEL_OK;
  }

 private:
  ~ScriptableInputStream() = default;
  InterfacePtr<qvIInputStream> m_stream;
};

}  // namespace

qvresult __cdecl ScriptableInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<ScriptableInputStream>(outer, iid, out);
}

}  // namespace kelcore
