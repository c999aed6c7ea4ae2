// What the native loader remembers of each module file: its modification
// time at registration and an optional note, keyed by location text. Kept
// in memory only; the registry-dirty flag is never written anywhere.
#include <cstdlib>
#include <cstring>

#include "components/component_manager.h"
#include "kel/memory.h"
#include "runtime/monitor_hold.h"
#include "strings/string_ops.h"

namespace kelcore {

namespace {
// Keeps one hash table entry per module file, keyed by the file's location text, holding a
// modification time and an optional note. The public methods turn a qvIFile into that text through
// WithFileRecordLocation, which then runs their lambda under the monitor while the manager is
// usable. The table callbacks own both strings: Init copies the key, Clear frees the key and the
// note. CreateFileRecords must have succeeded before lookups are made.
struct FileRecord {
  qvHashEntryHdr m_hdr;
  char* m_location;  // heap copy
  uint32 m_length;
  int64 m_modTime;
  char* m_data;  // heap copy or null
};
}  // namespace

struct FileRecordTable {
  static const void* Key(qvHashTable*, qvHashEntryHdr* hdr) {
    return reinterpret_cast<FileRecord*>(hdr)->m_location;
  }
  static bool Match(qvHashTable*, const qvHashEntryHdr* hdr, const void* key) {
    return strcmp(reinterpret_cast<const FileRecord*>(hdr)->m_location, static_cast<const char*>(key)) == 0;
  }
  static bool Init(qvHashTable*, qvHashEntryHdr* hdr, const void* key) {
    auto* record = reinterpret_cast<FileRecord*>(hdr);
    record->m_location = CHeapCopy(static_cast<const char*>(key));
    record->m_length = record->m_location ? static_cast<uint32>(strlen(record->m_location)) : 0;
    record->m_modTime = 0;
    record->m_data = nullptr;
    return record->m_location != nullptr;
  }
  // Both strings come from CHeapCopy, so they go back through free, which accepts the null of a
  // record without a note.
  static void Clear(qvHashTable*, qvHashEntryHdr* hdr) {
    auto* record = reinterpret_cast<FileRecord*>(hdr);
    free(record->m_location);
    free(record->m_data);
    memset(record, 0, sizeof(*record));
  }
};

namespace {
const qvHashTableOps kFileRecordOps = {
    qvHashStockAlloc,       qvHashStockFree, FileRecordTable::Key,   qvHashStockHashString, FileRecordTable::Match,
    qvHashStockMove,        FileRecordTable::Clear, qvHashStockFinalize, FileRecordTable::Init,
};
}  // namespace

bool ComponentManager::CreateFileRecords() {
  m_fileRecordsReady = qvHashTableInit(&m_fileRecords, &kFileRecordOps, this, sizeof(FileRecord), 64);
  return m_fileRecordsReady;
}

// The ready flag keeps a table that was never initialised from being finished, and makes a second
// call do nothing.
void ComponentManager::FinishFileRecords() {
  if (m_fileRecordsReady) qvHashTableFinish(&m_fileRecords);
  m_fileRecordsReady = false;
}

template <class Body>
qvresult ComponentManager::WithFileRecordLocation(qvIFile* file, Body body) {
  char* location = nullptr;
  // Done before taking the monitor, because LocationTextForFile takes it itself and then calls
  // into the file object without it.
  qvresult rv = LocationTextForFile(file, &location);
  if (KEL_FAILED(rv)) return rv;
  MonitorHold hold(m_monitor);
  rv = Usable();
  if (KEL_SUCCEEDED(rv)) rv = body(location);
  // The text is private to this call, so it is freed outside the monitor, whether or not the body
  // ran.
  hold.Leave();
  KEL_Free(location);
  return rv;
}

// The answer starts as true, so a failure, an unknown file or a different time all read as
// changed. The test is equality, not order: with 500 recorded, 500 gives false, while both 499 and
// 501 give true.
qvresult ComponentManager::FileChangedSince(qvIFile* file, const char*, int64 modTime, bool* out) {
  if (!out) return KEL_E_POINTER;
  *out = true;
  return WithFileRecordLocation(file, [&](const char* location) {
    qvHashEntryHdr* hdr = qvHashTableOperate(&m_fileRecords, location, qvHashLookup);
    *out = !(qvHashEntryIsLive(hdr) && reinterpret_cast<FileRecord*>(hdr)->m_modTime == modTime);
    return KEL_OK;
  });
}

qvresult ComponentManager::RecordFileTime(qvIFile* file, const char*, int64 modTime) {
  return WithFileRecordLocation(file, [&](const char* location) {
    m_registryDirty = true;
    // Adding finds an existing record too, so recording a file again overwrites its time and keeps
    // its note.
    qvHashEntryHdr* hdr = qvHashTableOperate(&m_fileRecords, location, qvHashAdd);
    if (!hdr) return KEL_E_OUTOFMEMORY;
    reinterpret_cast<FileRecord*>(hdr)->m_modTime = modTime;
    return KEL_OK;
  });
}

// Forgetting a file that has no record still succeeds and still sets the dirty flag.
qvresult ComponentManager::ForgetFile(qvIFile* file, const char*) {
  return WithFileRecordLocation(file, [&](const char* location) {
    m_registryDirty = true;
    qvHashTableOperate(&m_fileRecords, location, qvHashRemove);
    return KEL_OK;
  });
}

qvresult ComponentManager::MarkRecordsChanged(int32) {
  MonitorHold hold(m_monitor);
  m_registryDirty = true;
  return KEL_OK;
}

// A file without a record gives KEL_E_NOT_INITIALIZED, but a record without a note gives KEL_OK
// and a null result, so callers must check both.
qvresult ComponentManager::GetFileNote(qvIFile* file, const char*, char** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return WithFileRecordLocation(file, [&](const char* location) {
    qvHashEntryHdr* hdr = qvHashTableOperate(&m_fileRecords, location, qvHashLookup);
    if (!qvHashEntryIsLive(hdr)) return KEL_E_NOT_INITIALIZED;
    const char* data = reinterpret_cast<FileRecord*>(hdr)->m_data;
    if (!data) return KEL_OK;
    *out = HeapCopy(data, kMeasure);
    return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
  });
}

// Null data clears the note. A record is added if the file had none, with time 0, so
// FileChangedSince reports it changed for every other time.
qvresult ComponentManager::SetFileNote(qvIFile* file, const char*, const char* data) {
  char* copy = data ? CHeapCopy(data) : nullptr;
  if (data && !copy) return KEL_E_OUTOFMEMORY;
  qvresult rv = WithFileRecordLocation(file, [&](const char* location) {
    qvHashEntryHdr* hdr = qvHashTableOperate(&m_fileRecords, location, qvHashAdd);
    if (!hdr) return KEL_E_OUTOFMEMORY;
    auto* record = reinterpret_cast<FileRecord*>(hdr);
    free(record->m_data);
    record->m_data = copy;
    // The record owns the copy now. Nulling the captured variable turns the free after the call
    // into a no-op; if the lambda fails or never runs, that free releases the copy.
    copy = nullptr;
    return KEL_OK;
  });
  free(copy);
  return rv;
}

}  // namespace kelcore
