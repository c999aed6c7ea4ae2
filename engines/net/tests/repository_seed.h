// What the tests over the repository module itself (repos.dll with
// image.dll) need to seed one: folders of pictures written as BMP files,
// objects created by class ID, and albums made from those folders.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_files.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/components.h"
#include "repos/repository.h"
#include "temp_folder.h"

// A new folder under the temporary folder, named after `name` and the process.
std::wstring NewFolder(const wchar_t* name);
// Writes `bytes` as a new file; a failure is a fatal test failure.
void WriteBytes(const std::wstring& path, const std::vector<char>& bytes);

template <class I>
kelcore::InterfacePtr<I> Create(const qvID& cid) {
  kelcore::InterfacePtr<qvIComponentManager> components;
  kelcore::InterfacePtr<I> object;
  EXPECT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
  if (components) {
    EXPECT_EQ(components->CreateInstance(cid, nullptr, I::kIID, object.ReceiveVoid()), KEL_OK);
  }
  return object;
}

// Opens a repository in `profile` (the modules must be registered).
kelcore::InterfacePtr<repos::IRepository> OpenRepository(const std::wstring& profile);
// A new album over `folder` in the category `categoryId` (-1: the main one),
// named `name` unless it is empty.
kelcore::InterfacePtr<repos::IAlbum> CreateAlbum(repos::IRepository* repository, const std::wstring& folder,
                                                 int64 categoryId = -1, const std::string& name = std::string());
