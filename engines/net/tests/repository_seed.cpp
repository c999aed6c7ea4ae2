/*
 * Prepares real folders, files, repositories and albums for the tests. A test makes its folders
 * and writes the pictures first, then opens a repository in the profile folder and creates albums
 * over the picture folders. Failed calls are recorded as test failures, but the functions that
 * return a pointer go on or return what they have, so callers must check the pointer before using
 * it.
 */
#include "repository_seed.h"

#include <cstring>

#include "kelaux/path.h"
#include "kelhelpers/strings.h"

std::wstring NewFolder(const wchar_t* name) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  // GetTempPathW ends its result with a backslash, so none is added. The same name gives the same
  // folder again within one process.
  std::wstring path = std::wstring(base) + L"net-repos-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(path.c_str(), nullptr);
  return path;
}

void WriteBytes(const std::wstring& path, const std::vector<char>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  BOOL wrote = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  // Closed before the assertion, which returns from the function when it fails and would leave the
  // handle open.
  CloseHandle(file);
  ASSERT_TRUE(wrote && written == bytes.size());
}

kelcore::InterfacePtr<repos::IRepository> OpenRepository(const std::wstring& profile) {
  kelcore::InterfacePtr<repos::IRepository> repository = Create<repos::IRepository>(repos::kRepositoryCid);
  if (!repository) return repository;
  // wchar_t is 16 bits wide on Windows, so the text can be passed on as char16 without conversion.
  KEL::LocalWideString profilePath(reinterpret_cast<const char16*>(profile.c_str()));
  kelcore::InterfacePtr<qvILocalFile> folder;
  EXPECT_EQ(KEL_NewFile(&profilePath.Get(), 0, folder.Receive()), KEL_OK);
  EXPECT_EQ(repository->Open(folder.Get(), 0, 0), KEL_OK);
  return repository;
}

kelcore::InterfacePtr<repos::IAlbum> CreateAlbum(repos::IRepository* repository, const std::wstring& folder,
                                                 int64 categoryId, const std::string& name) {
  kelcore::InterfacePtr<repos::IAlbum> album;
  qvIServiceManager* services = nullptr;
  EXPECT_EQ(KEL_GetServices(&services), KEL_OK);
  if (!services) return album;
  kelcore::InterfacePtr<IPathService> paths;
  EXPECT_EQ(services->GetServiceByContractID(KEL_PATH_SERVICE_CONTRACTID, IPathService::kIID, paths.ReceiveVoid()),
            KEL_OK);
  services->Release();
  KEL::LocalWideString wide(reinterpret_cast<const char16*>(folder.c_str()));
  KEL::LocalString utf8;
  EXPECT_EQ(KEL_WStringToString(&wide.Get(), KEL_ENCODING_UTF8, utf8.Ptr()), KEL_OK);
  kelcore::InterfacePtr<IPath> location;
  EXPECT_EQ(paths->CreateFromString(&utf8.Get(), location.Receive()), KEL_OK);
  kelcore::InterfacePtr<repos::IAlbumInfo> info = Create<repos::IAlbumInfo>(repos::kAlbumInfoCid);
  if (!info) return album;
  EXPECT_EQ(info->SetLocation(location.Get()), KEL_OK);
  EXPECT_EQ(info->SetCategoryId(categoryId), KEL_OK);
  // With an empty name SetName is not called at all, so the album info keeps whatever name it has
  // by itself.
  if (!name.empty()) {
    KEL::LocalString text(name.c_str());
    EXPECT_EQ(info->SetName(&text.Get()), KEL_OK);
  }
  EXPECT_EQ(repository->CreateAlbum(info.Get(), nullptr, album.Receive()), KEL_OK);
  return album;
}
