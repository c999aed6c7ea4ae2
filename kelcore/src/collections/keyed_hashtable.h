// Hashtable: a map from key objects to untyped values over the framework's
// double-hashing table, optionally made thread-safe. A stored key is a clone
// of the caller's and is deleted with its entry. OwningHashtable destroys its
// entries through a caller's function; InterfaceHashtable holds interface
// values AddRef'd.
//
// A thread-safe table holds its lock through Put, Get, Remove and also
// through Enumerate and Reset, so a walk never races with another thread's
// change. The lock is re-entrant: an enumeration function may Get from the
// table it walks; Put and Remove from inside a walk are refused (null).
#pragma once

#include "collections/double_hash_table.h"
#include "kel/ibase.h"
#include "kel/results.h"
#include "kel/runtime.h"

struct qvIObjectOutputStream;

namespace kelcore {

class HashKey {
 public:
  virtual ~HashKey() = default;
  virtual uint32 HashCode() const = 0;
  virtual bool Equals(const HashKey* other) const = 0;
  virtual HashKey* Clone() const = 0;  // null when out of memory
  virtual qvresult Write(qvIObjectOutputStream* stream) const = 0;
};

// An 8-bit text key. Mode 0 refers to the text, and so do its clones; mode 1
// refers to it but a clone copies it; mode 2 owns the text (a C-heap block).
class TextKey final : public HashKey {
 public:
  enum { kRefer = 0, kReferCloneCopies = 1, kOwn = 2 };
  // length -1 measures up to the first zero byte.
  TextKey(const char* text, int32 length = -1, int32 mode = kReferCloneCopies);
  ~TextKey() override;
  TextKey(const TextKey&) = delete;
  TextKey& operator=(const TextKey&) = delete;

  uint32 HashCode() const override;
  bool Equals(const HashKey* other) const override;
  HashKey* Clone() const override;
  qvresult Write(qvIObjectOutputStream* stream) const override;  // a zero-terminated string

  const char* Text() const { return m_text; }
  int32 Length() const { return m_length; }

 private:
  const char* m_text;
  int32 m_length;
  int32 m_mode;
};

// A key that is an interface pointer (held AddRef'd, may be null), compared
// by identity.
class InterfaceKey final : public HashKey {
 public:
  explicit InterfaceKey(qvIBase* object);
  ~InterfaceKey() override;
  InterfaceKey(const InterfaceKey&) = delete;
  InterfaceKey& operator=(const InterfaceKey&) = delete;

  uint32 HashCode() const override;
  bool Equals(const HashKey* other) const override;
  HashKey* Clone() const override;
  // A boolean telling whether an object is held, then the object.
  qvresult Write(qvIObjectOutputStream* stream) const override;

  qvIBase* Object() const { return m_object; }

 private:
  qvIBase* m_object;
};

class Hashtable {
 public:
  // Answers 0 stop, 1 next, 2 remove this entry and go on.
  typedef int32 (*EnumFunc)(const HashKey* key, void* value, void* closure);
  // False stops a Reset at this entry.
  typedef bool (*DestroyFunc)(const HashKey* key, void* value, void* closure);

  explicit Hashtable(uint32 capacity = 16, bool threadSafe = false);
  virtual ~Hashtable();
  Hashtable(const Hashtable&) = delete;
  Hashtable& operator=(const Hashtable&) = delete;

  // The previous value, or null; an existing entry keeps its key. A new entry
  // that cannot be stored is not added (null is returned).
  void* Put(const HashKey* key, void* value);
  void* Get(const HashKey* key);
  void* Remove(const HashKey* key);  // the removed value, or null
  uint32 Count();
  void Enumerate(EnumFunc func, void* closure);
  // Removes every entry, passing each to `destroy` first when given.
  void Reset(DestroyFunc destroy, void* closure);

  // Whether a new entry can be stored at all (the table was made).
  bool IsReady() const { return m_ready; }

 private:
  // False when nothing could be stored; *existed tells whether the entry
  // was there before and *previous its value then.
  bool PutEntry(const HashKey* key, void* value, void** previous, bool* existed);
  void* RemoveEntry(const HashKey* key, bool* existed);
  friend class InterfaceHashtable;

  KEL_Monitor* m_lock = nullptr;
  qvHashTable m_table;
  bool m_ready = false;
  bool m_enumerating = false;
};

// Entries are passed to `destroy` when the table is destroyed.
class OwningHashtable : public Hashtable {
 public:
  OwningHashtable(DestroyFunc destroy, void* closure, uint32 capacity = 16, bool threadSafe = false)
      : Hashtable(capacity, threadSafe), m_destroy(destroy), m_closure(closure) {}
  ~OwningHashtable() override { Reset(m_destroy, m_closure); }

 private:
  DestroyFunc m_destroy;
  void* m_closure;
};

class InterfaceHashtable : public Hashtable {
 public:
  explicit InterfaceHashtable(uint32 capacity = 16, bool threadSafe = false)
      : Hashtable(capacity, threadSafe) {}
  ~InterfaceHashtable() override;

  // Stores `value` AddRef'd; true when an old value was replaced (and released).
  bool Put(const HashKey* key, qvIBase* value);
  qvIBase* Get(const HashKey* key);  // AddRef'd, or null
  bool Remove(const HashKey* key);   // true when one was removed (and released)
};

}  // namespace kelcore
