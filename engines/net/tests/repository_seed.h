// What the tests over the repository module itself (repos.dll with
// image.dll) need to seed one: folders of pictures written as BMP files,
// objects created by class ID, and albums made from those folders.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap_file.h"
#include "kelhelpers/com_ptr.h"
#include "kelhelpers/components.h"
#include "repos/repository.h"
#include "temp_folder.h"

// A new folder under the temporary folder, named after `name` and the process.
std::wstring NewFolder(const wchar_t* name);
// Writes `bytes` as a new file; a failure is a fatal test failure.
void WriteBytes(const std::wstring& path, const std::vector<char>& bytes);

template <class I>
KEL::ComPtr<I> Create(const qvID& cid) {
  KEL::ComPtr<qvIComponentManager> components;
  KEL::ComPtr<I> object;
  EXPECT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
  if (components) {
    EXPECT_EQ(components->CreateInstance(cid, nullptr, I::kIID, object.ReceiveVoid()), KEL_OK);
  }
  return object;
}

// Opens a repository in `profile` (the modules must be registered).
KEL::ComPtr<repos::IRepository> OpenRepository(const std::wstring& profile);
// A new album over `folder` in the category `categoryId` (-1: the main one),
// named `name` unless it is empty.
KEL::ComPtr<repos::IAlbum> CreateAlbum(repos::IRepository* repository, const std::wstring& folder,
                                       int64 categoryId = -1, const std::string& name = std::string());
