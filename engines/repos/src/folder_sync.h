// Albums and their folders: reading a folder's pictures (their size from
// the header, files unchanged since the last scan not read again), and the
// commits that bring an album's pictures in line with its folder. A folder
// that is missing changes nothing but the album's location state: its
// pictures' records stay until the folder is back or the album moves.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files.h"
#include "kelaux/progress_monitor.h"
#include "monitor_task.h"
#include "records.h"
#include "store.h"

namespace repos {

struct ScannedPicture {
  std::string m_fileName;
  FileStamp m_stamp;
  int32 m_format = -1;
  uint32 m_width = 0;
  uint32 m_height = 0;
};

// The pictures among `files` of `folder`; each file is one unit of `task`.
std::vector<ScannedPicture> ScanPictures(Store& store, const std::string& folder, const std::vector<ListedFile>& files,
                                         const std::map<std::string, PictureRecord>& known, MonitorTask& task);

// The display name of a picture file: its name without the extension.
std::string PictureName(const std::string& fileName);

// Rows of new pictures of an album (IDs reported as added).
void InsertPictures(engines::Database& db, int64 albumId, const std::vector<ScannedPicture>& pictures,
                    ChangeSet& report);

// Synchronises one album with its folder (or, with `newFolder`, moves it
// there, keeping the records of files found under the same name).
void SynchronizeAlbum(Store& store, const AlbumRecord& album, IProgressMonitor* monitor,
                      const std::string* newFolder = nullptr);
void SynchronizeAlbums(Store& store, const std::vector<AlbumRecord>& albums, IProgressMonitor* monitor);

// Drops the cached images of pictures that are gone.
void ForgetCachedImages(Store& store, const std::vector<int64>& pictureIds);

// A sub-monitor of `parent` for `units` of its task, or null without one.
kelcore::InterfacePtr<IProgressMonitor> SubMonitor(IProgressMonitor* parent, int32 units);

}  // namespace repos
