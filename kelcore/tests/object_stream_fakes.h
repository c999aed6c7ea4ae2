// Object streams for serialisation tests. FakeObjectInput serves a script of
// 32-bit words and objects and then fails every read; FakeObjectOutput
// records what is written. Both live on the test's stack (their counts are
// symbolic); what they do not need answers 0x80004001.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "kelcore.h"

namespace testsupport {

class FakeObjectInput final : public qvIObjectInputStream {
 public:
  // Loaded with 3 and 7, the queue gives 3, then 7, then KEL_E_FAIL.
  std::deque<uint32> m_words;
  std::deque<qvIBase*> m_objects;  // handed out with their reference (the script's)
  // Counts attempts, including those that fail because the queue is empty.
  int m_objectReads = 0;

  // Releases what was never read. Objects already handed out have left the queue, and their
  // references belong to the reader.
  ~FakeObjectInput() {
    for (qvIBase* object : m_objects)
      if (object) object->Release();
  }

  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  // Nothing is counted, and Release never reports 0, so an unbalanced AddRef or Release cannot be
  // noticed through this object.
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }

  KEL_METHOD Read32(uint32* out) override {
    // On an empty queue *out keeps its old value, unlike in ReadObject, which clears it first.
    if (m_words.empty()) return KEL_E_FAIL;
    *out = m_words.front();
    m_words.pop_front();
    return KEL_OK;
  }
  // The bool is ignored. A null entry in the queue is a valid script item: the read succeeds and
  // yields null.
  KEL_METHOD ReadObject(bool, qvIBase** out) override {
    ++m_objectReads;
    *out = nullptr;
    if (m_objects.empty()) return KEL_E_FAIL;
    *out = m_objects.front();
    // Popping without a Release passes the queue's reference to the caller; were the entry left
    // in, the destructor would release it a second time.
    m_objects.pop_front();
    return KEL_OK;
  }

  // From here on, reads of other widths and kinds fail without touching their out parameters or
  // using up a scripted word.
  KEL_METHOD Close() override { return KEL_E_NOTIMPL; }
  KEL_METHOD Available(uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Read(char*, uint32, uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD ReadSegments(qvWriteSegmentProc, void*, uint32, uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD IsNonBlocking(bool*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD SetInputStream(qvIInputStream*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD ReadBoolean(bool*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Read8(uint8*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Read16(uint16*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Read64(uint64*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD ReadFloat(float*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD ReadDouble(double*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD ReadCString(qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD ReadString(qvWStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD ReadBytes(uint32, char**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD ReadByteArray(uint32, uint8**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD ReadID(qvID*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD_(char*) GetBuffer(uint32, uint32) override { return nullptr; }
  KEL_METHOD_(void) PutBuffer(char*, uint32) override {}
};

// Each write as one line: "32:<n>", "bool:<0|1>", "text:<t>", "object:<p>".
class FakeObjectOutput final : public qvIObjectOutputStream {
 public:
  std::vector<std::string> m_log;
  // Borrowed pointers: no reference is taken, so the test must keep an object alive if it wants to
  // look inside it later.
  std::vector<qvIBase*> m_objects;

  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }

  // Logged as unsigned decimal, so a -1 passed in appears as "32:4294967295".
  KEL_METHOD Write32(uint32 value) override {
    m_log.push_back("32:" + std::to_string(value));
    return KEL_OK;
  }
  KEL_METHOD WriteBoolean(bool value) override {
    m_log.push_back(std::string("bool:") + (value ? "1" : "0"));
    return KEL_OK;
  }
  // The text must not be null, because it is appended to a std::string as a C string.
  KEL_METHOD WriteStringZ(const char* text) override {
    m_log.push_back(std::string("text:") + text);
    return KEL_OK;
  }
  KEL_METHOD WriteObject(qvIBase* object, bool strong) override {
    // The log tells strong from weak but not which object it was; the nth object entry in the log,
    // of either strength, matches the nth pointer in m_objects.
    m_log.push_back(strong ? "object" : "weak object");
    m_objects.push_back(object);
    return KEL_OK;
  }

  // The refused writes add nothing to the log, so code that uses one is noticed by the error it
  // gets back.
  KEL_METHOD Close() override { return KEL_E_NOTIMPL; }
  KEL_METHOD Flush() override { return KEL_E_NOTIMPL; }
  KEL_METHOD Write(const char*, uint32, uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteFrom(qvIInputStream*, uint32, uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteSegments(qvReadSegmentProc, void*, uint32, uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD IsNonBlocking(bool*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD SetOutputStream(qvIOutputStream*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Write8(uint8) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Write16(uint16) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Write64(uint64) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteFloat(float) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteDouble(double) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteWStringZ(const char16*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteUtf8Z(const char16*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteBytes(const char*, uint32) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteByteArray(const uint8*, uint32) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteSingleRefObject(qvIBase*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteCompoundObject(qvIBase*, const qvID&, bool) override { return KEL_E_NOTIMPL; }
  KEL_METHOD WriteID(const qvID&) override { return KEL_E_NOTIMPL; }
  KEL_METHOD_(char*) GetBuffer(uint32, uint32) override { return nullptr; }
  KEL_METHOD_(void) PutBuffer(char*, uint32) override {}
};

}  // namespace testsupport
