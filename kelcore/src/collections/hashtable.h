// Hashtable: a map from key objects to untyped values over the framework's
// double-hashing table, optionally made thread-safe with a mutex. A stored key
// is a clone of the caller's and is deleted with its entry.
//
// Put, Get and Remove take the lock when there is one; Enumerate and Reset do
// not, so callers keep other threads out while they run.
#pragma once

#include "collections/hash_table.h"
#include "kel/runtime.h"

namespace kel {

class HashKey {
 public:
  virtual ~HashKey() = default;
  virtual uint32 HashCode() const = 0;
  virtual bool Equals(const HashKey* other) const = 0;
  virtual HashKey* Clone() const = 0;  // null when out of memory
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

  const char* Text() const { return m_text; }
  int32 Length() const { return m_length; }

 private:
  const char* m_text;
  int32 m_length;
  int32 m_mode;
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

 private:
  KEL_Mutex* m_lock = nullptr;
  qvHashTable m_table;
  bool m_ready = false;
  bool m_enumerating = false;
};

}  // namespace kel
