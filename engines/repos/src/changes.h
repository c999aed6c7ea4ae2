// What a commit does: the writes it makes (run inside the database
// transaction) and the change records it reports. Several changes merge
// into one report, resource by resource.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engines/sqlite_db.h"
#include "repos/constants.h"

namespace repos {

struct ResourceChange {
  int32 m_type = kDeltaChanged;
  uint32 m_flags = 0;
};

struct AlbumChange : ResourceChange {
  std::map<int64, ResourceChange> m_pictures;
};

class ChangeSet {
 public:
  void Category(int64 id, int32 type, uint32 flags);
  void Album(int64 id, int32 type, uint32 flags);
  // Also marks the album as changed in its pictures.
  void Picture(int64 albumId, int64 pictureId, int32 type, uint32 flags);
  void Merge(const ChangeSet& other);
  bool Empty() const { return m_categories.empty() && m_albums.empty(); }

  const std::map<int64, ResourceChange>& Categories() const { return m_categories; }
  const std::map<int64, AlbumChange>& Albums() const { return m_albums; }

 private:
  std::map<int64, ResourceChange> m_categories;
  std::map<int64, AlbumChange> m_albums;
};

struct Change {
  // Adds what only the write itself learns (new IDs) to the report.
  std::function<void(engines::Database&, ChangeSet& report)> m_write;
  ChangeSet m_report;
  // Run after the commit, outside the write lock; failures are dropped.
  std::function<void()> m_afterCommit;
};

}  // namespace repos
