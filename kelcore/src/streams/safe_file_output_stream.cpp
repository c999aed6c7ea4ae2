// qvSafeFileOutputStream: writes into a free name beside the target
// ("a-1.txt" for "a.txt") and moves it onto the target only at Finish,
// after every write and the close succeeded. Close without Finish, or
// destruction, removes what was written and leaves the target as it was.
#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "runtime/object_support.h"
#include "streams/file_output_stream.h"
#include "streams/file_streams.h"

namespace kelcore {

namespace {

class SafeFileOutputStream final : public FileOutputStream, public qvISafeOutputStream {
  KEL_DECL_ATOMIC_REFCOUNT(SafeFileOutputStream)

 public:
  SafeFileOutputStream() = default;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvISeekableStream>(this),
                            Iface<qvIFileOutputStream>(this), Iface<qvIOutputStream>(this),
                            Iface<qvISafeOutputStream>(this));
  }

  KEL_METHOD Init(qvIFile* file, int32 openFlags, int32 mode, int32 behaviourFlags) override {
    if (!file) return KEL_E_INVALIDARG;
    if (m_descriptor || m_temporary) return KEL_E_ALREADY_INITIALIZED;
    bool exists = true;
    if (KEL_FAILED(file->Exists(&exists))) exists = true;
    InterfacePtr<qvIFile> temporary;
    qvresult rv = file->Clone(temporary.Receive());
    if (KEL_FAILED(rv)) return rv;
    InterfacePtr<qvILocalFile> local;
    rv = temporary->QueryInterface(qvILocalFile::kIID, local.ReceiveVoid());
    if (KEL_FAILED(rv)) return rv;
    local->SetFollowLinks(true);
    local->Normalize();
    if (exists) {
      uint32 permissions = 0;
      if (KEL_FAILED(file->GetPermissions(&permissions))) permissions = static_cast<uint32>(mode);
      rv = temporary->CreateUnique(KEL_FILE_NORMAL_TYPE, permissions);
      if (KEL_FAILED(rv)) return rv;
    }
    // Held from here, so that a failed open below is abandoned like a Close.
    m_target = InterfacePtr<qvIFile>(file);
    m_temporary = temporary;
    m_targetExisted = exists;
    m_writeResult = KEL_OK;
    return FileOutputStream::Init(m_temporary.Get(), openFlags, mode, behaviourFlags);
  }

  // The first failed or short write is kept for Finish.
  KEL_METHOD Write(const char* buffer, uint32 count, uint32* written) override {
    qvresult rv = FileOutputStream::Write(buffer, count, written);
    if (KEL_SUCCEEDED(m_writeResult)) {
      if (KEL_FAILED(rv))
        m_writeResult = rv;
      else if (written && *written < count)
        m_writeResult = KEL_E_OUT_OF_RANGE;
    }
    return rv;
  }

  KEL_METHOD Close() override {
    qvresult rv = CloseDescriptor();
    if (m_temporary) {
      m_temporary->Remove(false);
      m_temporary.Reset();
    }
    return rv;
  }

  KEL_METHOD Finish() override {
    qvresult rv = CloseDescriptor();
    if (!m_temporary) return rv;
    InterfacePtr<qvIFile> temporary = m_temporary;
    m_temporary.Reset();
    if (KEL_FAILED(m_writeResult) || KEL_FAILED(rv)) {
      temporary->Remove(false);
      return KEL_FAILED(m_writeResult) ? m_writeResult : rv;
    }
    if (!m_targetExisted) return KEL_OK;  // the file written is the target itself
    if (!m_target) return KEL_E_UNEXPECTED;
    // The 16-bit leaf name: a native one would lose characters outside the
    // code page and miss the target.
    qvWStringContainer leaf;
    KEL_WStringAlloc(&leaf, L"", 0, 0);
    rv = m_target->GetLeafName(&leaf);
    if (KEL_SUCCEEDED(rv)) rv = temporary->MoveTo(nullptr, &leaf);
    KEL_WStringFree(&leaf);
    return rv;
  }

 private:
  ~SafeFileOutputStream() override { Close(); }

  InterfacePtr<qvIFile> m_target;
  InterfacePtr<qvIFile> m_temporary;  // null once finished or abandoned
  bool m_targetExisted = true;
  qvresult m_writeResult = KEL_OK;
};

}  // namespace

qvresult __cdecl SafeFileOutputStreamConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SafeFileOutputStream>(outer, iid, out);
}

}  // namespace kelcore
