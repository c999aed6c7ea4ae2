// What categories, albums and pictures share: a copy of the stored record
// and the copy the setters change, guarded by the object's own lock; the
// IResource methods; commits of the fields that differ. Derived supplies
// static Table(), Differences(stored, current) (the change flags) and
// MakeCommit(stored, current, flags); its constructor takes (store, record).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engines/values.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/guards.h"
#include "kelhelpers/interfaces.h"
#include "repos/repository.h"
#include "store.h"

namespace repos {

// The first line of a text, cut to 64 characters with an ellipsis.
std::string ShortBrief(const std::string& brief);
// Names of categories, albums and pictures are never empty.
std::string CheckedName(const qvStringContainer* name);

// The getters here answer from a copy of m_current, the setters change only m_current, and
// m_stored stays as the base that IsDirty and Commit compare with. A setter's change therefore
// reaches the store only through Commit, and Update drops it by overwriting both copies.
template <class Interface, class Record, class Derived>
class ResourceObject : public Interface {
 public:
  // Members are initialised in the order they are declared, so m_stored copies the record before
  // m_current moves it away; swapping the two declarations would leave m_stored with a moved-from
  // record.
  ResourceObject(std::shared_ptr<Store> store, Record record)
      : m_store(std::move(store)), m_lock(KEL_MutexCreate()), m_stored(record), m_current(std::move(record)) {
    if (!m_lock) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
  }

  KEL_METHOD_(uint32) AddRef() override { return KEL::ComObjectAddRef(m_refCount); }
  KEL_METHOD_(uint32) Release() override {
    // The destructor here is not declared virtual, so the delete goes through Derived to run its
    // destructor as well.
    return KEL::ComObjectRelease(m_refCount, [this] { delete static_cast<Derived*>(this); });
  }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<Interface>(this), KEL::Iface<IResource>(this)});
  }

  KEL_METHOD GetId(int64* id) override {
    return KEL::Guarded([&] { engines::Out(id) = Current().m_id; });
  }
  KEL_METHOD GetRevision(int32* revision) override {
    return KEL::Guarded([&] { engines::Out(revision) = Current().m_revision; });
  }
  KEL_METHOD GetName(qvStringContainer* name) override {
    return KEL::Guarded([&] { engines::SetText(name, Current().m_name); });
  }
  KEL_METHOD SetName(const qvStringContainer* name) override {
    return KEL::Guarded([&] {
      // Converted and checked before Modify takes the lock, so an empty name fails with the record
      // unchanged.
      std::string text = CheckedName(name);
      Modify([&](Record& r) { r.m_name = text; });
    });
  }
  KEL_METHOD GetBrief(qvStringContainer* brief) override {
    return KEL::Guarded([&] { engines::SetText(brief, Current().m_brief); });
  }
  KEL_METHOD SetBrief(const qvStringContainer* brief) override {
    return KEL::Guarded([&] {
      std::string text = engines::TextOf(brief);
      Modify([&](Record& r) { r.m_brief = text; });
    });
  }
  KEL_METHOD GetShortBrief(qvStringContainer* brief) override {
    return KEL::Guarded([&] { engines::SetText(brief, ShortBrief(Current().m_brief)); });
  }
  KEL_METHOD Exists(int32* exists) override {
    return KEL::Guarded([&] {
      int32& out = engines::Out(exists);
      // Set before the first check that can throw, so a closed store still leaves 0 in the result.
      out = 0;
      m_store->CheckOpen();
      auto db = m_store->Read();
      engines::Statement query = db->Prepare((std::string("SELECT 1 FROM ") + Derived::Table() + " WHERE id = ?").c_str());
      query.Bind(1, Current().m_id);
      out = query.Step() ? 1 : 0;
    });
  }
  KEL_METHOD IsDirty(int32* dirty) override {
    return KEL::Guarded([&] {
      KEL::MutexGuard guard(m_lock);
      guard.Lock();
      engines::Out(dirty) = Derived::Differences(m_stored, m_current) ? 1 : 0;
    });
  }
  KEL_METHOD Update() override {
    return KEL::Guarded([&] {
      m_store->CheckOpen();
      std::optional<Record> fresh;
      {
        auto db = m_store->Read();
        // Current takes and releases the lock by itself, so the object is not locked while the row
        // is read; the block also ends the lease before the lock is taken below.
        fresh = Derived::Reload(*db, Current().m_id);
      }
      if (!fresh) KEL::ThrowComError(REPOS_E_NOT_FOUND);
      KEL::MutexGuard guard(m_lock);
      guard.Lock();
      m_stored = *fresh;
      m_current = *fresh;
    });
  }
  KEL_METHOD Commit() override {
    return KEL::Guarded([&] {
      // Held from the comparison to the new revision, so a setter on another thread cannot slip a
      // value into m_stored that was never sent.
      KEL::MutexGuard guard(m_lock);
      guard.Lock();
      m_store->CheckOpen();
      const uint32 flags = Derived::Differences(m_stored, m_current);
      if (!flags) return;
      m_store->Commit(static_cast<Derived*>(this)->MakeCommit(m_stored, m_current, flags));
      m_stored = m_current;
      // The revision is counted here instead of being read back: from 4, both copies go to 5.
      m_current.m_revision = ++m_stored.m_revision;
    });
  }
  KEL_METHOD Duplicate(IResource** copy) override {
    return KEL::Guarded([&] {
      IResource*& out = engines::Out(copy);
      out = nullptr;
      KEL::MutexGuard guard(m_lock);
      guard.Lock();
      // The twin starts from the stored record and then gets the unsaved values, so it has the
      // same differences as this object and can commit them itself.
      auto* twin = new Derived(m_store, m_stored);
      twin->m_current = m_current;
      // A new object counts zero references; this one belongs to the caller.
      twin->AddRef();
      out = static_cast<IResource*>(twin);
    });
  }

  // The record as the object shows it now.
  Record Current() const {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    return m_current;
  }
  const std::shared_ptr<Store>& StoreOf() const { return m_store; }

 protected:
  ~ResourceObject() { KEL::DestroyKelMutex(m_lock); }

  template <class F>
  void Modify(F&& change) {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    change(m_current);
  }
  // Replaces both copies after a store made here (e.g. the cover).
  template <class F>
  void ModifyStored(F&& change) {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    // The same change goes to both copies, so it does not count as unsaved, while other fields
    // that were set but not committed keep their difference.
    change(m_stored);
    change(m_current);
  }

  std::shared_ptr<Store> m_store;
  KEL_Mutex* m_lock;
  Record m_stored;
  Record m_current;

 private:
  int32 m_refCount = 0;
};

}  // namespace repos
