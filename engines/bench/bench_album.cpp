/*
 * Reports failed calls on stderr and builds an album from a folder name. The wide name is
 * converted to UTF-8, made into a path, put into an album info and handed to the repository.
 */
#include "bench_album.h"

#include <cstdio>

#include "kelaux/path.h"
#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"

bool Check(qvresult rv, const char* what) {
  if (KEL_SUCCEEDED(rv)) return true;
  std::fprintf(stderr, "%s failed: 0x%08x\n", what, static_cast<unsigned>(rv));
  return false;
}

kelcore::InterfacePtr<repos::IAlbum> AlbumOf(repos::IRepository* repository, const wchar_t* folder) {
  kelcore::InterfacePtr<IPathService> paths;
  KEL::ServiceByCid(KEL_PATH_SERVICE_CID, paths.Receive());
  KEL::LocalWideString wide(folder);
  KEL::LocalString text;
  KEL_WStringToString(&wide.Get(), KEL_ENCODING_UTF8, text.Ptr());
  kelcore::InterfacePtr<IPath> path;
  kelcore::InterfacePtr<repos::IAlbumInfo> info;
  kelcore::InterfacePtr<repos::IAlbum> album;
  // The album is still null here, which is how a caller learns that the path failed.
  if (!Check(paths->CreateFromString(&text.Get(), path.Receive()), "path")) return album;
  KEL::CreateByCid(repos::kAlbumInfoCid, info.Receive());
  info->SetLocation(path.Get());
  Check(repository->CreateAlbum(info.Get(), nullptr, album.Receive()), "CreateAlbum");
  return album;
}
