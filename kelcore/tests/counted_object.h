// CountedObject: a framework object whose reference count a test can read.
// It notes its tag in a log when it is destroyed, and hands out a weak
// reference of its own when made with one.
#pragma once

#include <vector>

#include "kelcore.h"

namespace testsupport {

class CountedObject final : public qvIWeakRefSource {
 public:
  // One reference for the caller. `destroyed`, when given, receives the tag.
  static CountedObject* New(int tag = 0, std::vector<int>* destroyed = nullptr, bool weakSource = false) {
    auto* object = new CountedObject(tag, destroyed, weakSource);
    object->AddRef();
    return object;
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (iid == qvIBase::kIID || (m_weakSource && iid == qvIWeakRefSource::kIID)) {
      *out = static_cast<qvIWeakRefSource*>(this);
      AddRef();
      return KEL_OK;
    }
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refCount; }
  KEL_METHOD_(uint32) Release() override {
    const uint32 count = --m_refCount;
    if (count == 0) {
      if (m_destroyed) m_destroyed->push_back(m_tag);
      if (m_weak) m_weak->m_referent = nullptr;
      delete this;
    }
    return count;
  }

  KEL_METHOD GetWeakReference(qvIWeakRef** out) override {
    if (!out) return KEL_E_POINTER;
    if (!m_weak) {
      m_weak = new WeakRef(this);
      m_weak->AddRef();  // the object's own, dropped when it dies
    }
    m_weak->AddRef();
    *out = m_weak;
    return KEL_OK;
  }

  uint32 Count() const { return m_refCount; }
  int Tag() const { return m_tag; }
  qvIWeakRef* WeakReference() const { return m_weak; }

 private:
  class WeakRef final : public qvIWeakRef {
   public:
    explicit WeakRef(CountedObject* referent) : m_referent(referent) {}
    KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
      if (!out) return KEL_E_POINTER;
      *out = nullptr;
      if (iid != qvIBase::kIID && iid != qvIWeakRef::kIID) return KEL_E_NOINTERFACE;
      *out = static_cast<qvIWeakRef*>(this);
      AddRef();
      return KEL_OK;
    }
    KEL_METHOD_(uint32) AddRef() override { return ++m_refCount; }
    KEL_METHOD_(uint32) Release() override {
      const uint32 count = --m_refCount;
      if (count == 0) delete this;
      return count;
    }
    KEL_METHOD QueryReferent(const qvID& iid, void** out) override {
      if (!out) return KEL_E_POINTER;
      *out = nullptr;
      return m_referent ? m_referent->QueryInterface(iid, out) : KEL_E_POINTER;
    }
    CountedObject* m_referent;

   private:
    uint32 m_refCount = 0;
  };

  CountedObject(int tag, std::vector<int>* destroyed, bool weakSource)
      : m_tag(tag), m_destroyed(destroyed), m_weakSource(weakSource) {}
  ~CountedObject() {
    if (m_weak) m_weak->Release();
  }

  uint32 m_refCount = 0;
  int m_tag;
  std::vector<int>* m_destroyed;
  bool m_weakSource;
  WeakRef* m_weak = nullptr;
};

}  // namespace testsupport
