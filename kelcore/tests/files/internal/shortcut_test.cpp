// Shortcuts made through the shell-link object, resolved by the resolver
// and followed by the local file as links.
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <set>

#include "files/file_test_support.h"
#include "files/shortcut_resolver.h"

using namespace filetest;

namespace {

// Saves a shortcut at `link` pointing to `target`.
bool MakeShortcut(const std::wstring& link, const std::wstring& target) {
  // CoCreateInstance needs COM to be initialised on the calling thread. This helper does not do
  // that itself, so a thread without COM gets false here.
  IShellLinkW* shell = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell))))
    return false;
  // Stays false unless SetPath, QueryInterface and Save all succeed, which lets every failure
  // after creation leave through the one Release at the end.
  bool saved = false;
  IPersistFile* persist = nullptr;
  // The short-circuit means persist is requested after SetPath has succeeded, and it is released
  // inside the block because it holds a reference only there.
  if (SUCCEEDED(shell->SetPath(target.c_str())) &&
      SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    // SetPath changes just the object in memory; the .lnk file comes into being on disk with this
    // call.
    saved = SUCCEEDED(persist->Save(link.c_str(), TRUE));
    persist->Release();
  }
  shell->Release();
  return saved;
}

// Walks the folder's enumerator and collects the path of each entry. rv receives the result of
// GetDirectoryEntries alone: a failure later in the walk ends it, and the paths gathered so far
// are returned. A folder that cannot be listed gives an empty set.
std::set<std::wstring> ListPaths(qvIFile* folder, qvresult* rv = nullptr) {
  std::set<std::wstring> paths;
  kelcore::InterfacePtr<qvIEnumerator> entries;
  qvresult result = folder->GetDirectoryEntries(entries.Receive());
  if (rv) *rv = result;
  if (KEL_FAILED(result)) return paths;
  bool more = false;
  // The size limit ends the walk at 100 distinct paths; a repeated path does not count towards it,
  // since the set keeps one copy.
  while (KEL_SUCCEEDED(entries->HasMoreElements(&more)) && more && paths.size() < 100) {
    kelcore::InterfacePtr<qvIBase> element;
    if (KEL_FAILED(entries->GetNext(element.Receive()))) break;
    kelcore::InterfacePtr<qvIFile> file;
    if (KEL_FAILED(element->QueryInterface(qvIFile::kIID, file.ReceiveVoid()))) break;
    paths.insert(PathOf(file.Get()));
  }
  return paths;
}

// Starts the resolver for each test and lays out one shortcut to a file and one to a folder. The
// ASSERTs stop SetUp at the first step that fails, so a test body does not run on a half-built
// folder.
class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_temp.Made());
    ASSERT_EQ(kelcore::InitShortcutResolver(), KEL_OK);
    ASSERT_TRUE(CreateDirectoryW((m_temp / L"target").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(m_temp / L"target\\inside.txt", "inside"));
    // The text is exactly 12 bytes long, so a size of 12 in the tests below means that the target
    // was measured and not the shortcut.
    ASSERT_TRUE(WriteBytes(m_temp / L"file.txt", "twelve bytes"));
    // The upper-case extension makes the tests depend on .LNK being recognised whatever its case.
    ASSERT_TRUE(MakeShortcut(m_temp / L"ToFile.LNK", m_temp / L"file.txt"));
    ASSERT_TRUE(MakeShortcut(m_temp / L"to folder.lnk", m_temp / L"target"));
  }
  // Also runs after the test that has already shut the resolver down, so a second shutdown in a
  // row must be harmless.
  void TearDown() override { kelcore::ShutdownShortcutResolver(); }
  TempFolder m_temp;
};

TEST_F(Shortcuts, ResolverGivesTheTarget) {
  std::wstring target;
  ASSERT_EQ(kelcore::ResolveShortcut(m_temp / L"ToFile.LNK", target), KEL_OK);
  // Compared without case because Windows paths ignore it and the shell may hand the path back
  // spelled differently.
  EXPECT_EQ(_wcsicmp(target.c_str(), (m_temp / L"file.txt").c_str()), 0) << target;

  // A .lnk name with other content and a .lnk that does not exist give the same result code, so
  // callers cannot tell the two apart by it.
  ASSERT_TRUE(WriteBytes(m_temp / L"broken.lnk", "this is no shortcut"));
  EXPECT_EQ(kelcore::ResolveShortcut(m_temp / L"broken.lnk", target), KEL_E_FAIL);
  EXPECT_EQ(kelcore::ResolveShortcut(m_temp / L"missing.lnk", target), KEL_E_FAIL);
}

TEST_F(Shortcuts, WithoutTheResolverNothingResolves) {
  // Undoes the start made in SetUp; the shortcuts are already on disk, so only resolving them is
  // affected.
  kelcore::ShutdownShortcutResolver();
  std::wstring target;
  EXPECT_EQ(kelcore::ResolveShortcut(m_temp / L"ToFile.LNK", target), KEL_E_FAIL);
  kelcore::InterfacePtr<qvILocalFile> link = NewFile(m_temp / L"ToFile.LNK", true);
  int64 size = 0;
  EXPECT_EQ(link->GetFileSize(&size), KEL_E_FAIL);
  EXPECT_EQ(TargetOf(link.Get()), m_temp / L"ToFile.LNK") << "set back to the working path";
  // Starts as true so that the false below has to come from the call. Exists reports an
  // unresolvable link as success with false, where GetFileSize returns an error.
  bool exists = true;
  EXPECT_EQ(link->Exists(&exists), KEL_OK);
  EXPECT_FALSE(exists);
}

TEST_F(Shortcuts, AFollowedLinkAnswersForItsTarget) {
  kelcore::InterfacePtr<qvILocalFile> followed = NewFile(m_temp / L"ToFile.LNK", true);
  int64 size = 0;
  EXPECT_EQ(followed->GetFileSize(&size), KEL_OK);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(_wcsicmp(TargetOf(followed.Get()).c_str(), (m_temp / L"file.txt").c_str()), 0);
  // A followed link to a file still counts as a symlink, although its size and target are those of
  // file.txt. A followed link to a folder does not, as the next test shows.
  bool isLink = false;
  EXPECT_EQ(followed->IsSymlink(&isLink), KEL_OK);
  EXPECT_TRUE(isLink);

  kelcore::InterfacePtr<qvILocalFile> plain = NewFile(m_temp / L"ToFile.LNK", false);
  EXPECT_EQ(plain->GetFileSize(&size), KEL_OK);
  // Without following, the size is that of the .lnk file itself.
  EXPECT_NE(size, 12);
  EXPECT_EQ(TargetOf(plain.Get()), m_temp / L"ToFile.LNK");
  // This object has already answered once for the .lnk file, so the switch must also discard
  // whatever it remembered: the next size has to be 12.
  EXPECT_EQ(plain->SetFollowLinks(true), KEL_OK);
  EXPECT_EQ(plain->GetFileSize(&size), KEL_OK);
  EXPECT_EQ(size, 12);
}

TEST_F(Shortcuts, ALinkToAFolderIsASymlinkOnlyWhenNotFollowed) {
  kelcore::InterfacePtr<qvILocalFile> followed = NewFile(m_temp / L"to folder.lnk", true);
  // Both start as the opposite of the expected answer, so a call that leaves them untouched fails
  // the test.
  bool isLink = true, isDirectory = false;
  EXPECT_EQ(followed->IsSymlink(&isLink), KEL_OK);
  EXPECT_FALSE(isLink);
  EXPECT_EQ(followed->IsDirectory(&isDirectory), KEL_OK);
  EXPECT_TRUE(isDirectory);
  // The flags carry over from the followed object as isLink false and isDirectory true, again the
  // opposite of what is expected now.
  kelcore::InterfacePtr<qvILocalFile> plain = NewFile(m_temp / L"to folder.lnk", false);
  EXPECT_EQ(plain->IsSymlink(&isLink), KEL_OK);
  EXPECT_TRUE(isLink);
  EXPECT_EQ(plain->IsDirectory(&isDirectory), KEL_OK);
  EXPECT_FALSE(isDirectory);
}

TEST_F(Shortcuts, ListingAFollowedLinkToAFolderListsTheTarget) {
  kelcore::InterfacePtr<qvILocalFile> followed = NewFile(m_temp / L"to folder.lnk", true);
  // Starts as a failure so that KEL_OK can only come from the listing.
  qvresult rv = KEL_E_FAIL;
  std::set<std::wstring> paths = ListPaths(followed.Get(), &rv);
  EXPECT_EQ(rv, KEL_OK);
  ASSERT_EQ(paths.size(), 1u);
  // The entry's path lies below the target folder and not below the path of the .lnk file.
  EXPECT_EQ(_wcsicmp(paths.begin()->c_str(), (m_temp / L"target\\inside.txt").c_str()), 0)
      << *paths.begin();
}

TEST_F(Shortcuts, AFollowingListingSkipsLinksWhoseTargetIsGone) {
  ASSERT_TRUE(WriteBytes(m_temp / L"doomed.txt", "x"));
  // The target has to exist while the shortcut is made and is deleted afterwards, which leaves a
  // well-formed shortcut that leads nowhere.
  ASSERT_TRUE(MakeShortcut(m_temp / L"dangling.lnk", m_temp / L"doomed.txt"));
  ASSERT_TRUE(DeleteFileW((m_temp / L"doomed.txt").c_str()));

  kelcore::InterfacePtr<qvILocalFile> folder = NewFile(m_temp.Path(), true);
  std::set<std::wstring> following = ListPaths(folder.Get());
  // A following listing leaves out the dangling link but still lists a working one under its own
  // path, ToFile.LNK, not under the path of its target.
  EXPECT_EQ(following.count(m_temp / L"dangling.lnk"), 0u);
  EXPECT_EQ(following.count(m_temp / L"ToFile.LNK"), 1u);

  kelcore::InterfacePtr<qvILocalFile> plainFolder = NewFile(m_temp.Path(), false);
  EXPECT_EQ(ListPaths(plainFolder.Get()).count(m_temp / L"dangling.lnk"), 1u);

  kelcore::InterfacePtr<qvILocalFile> dangling = NewFile(m_temp / L"dangling.lnk", true);
  int64 size = 0;
  // Any failure will do here; the exact code is left open.
  EXPECT_TRUE(KEL_FAILED(dangling->GetFileSize(&size)));
}

TEST_F(Shortcuts, RemovingALinkNeverReachesIntoItsTarget) {
  kelcore::InterfacePtr<qvILocalFile> followed = NewFile(m_temp / L"to folder.lnk", true);
  // The followed object answers as a folder, yet Remove has to delete the .lnk file alone. Reading
  // inside.txt back shows that the target kept its content.
  EXPECT_EQ(followed->Remove(true), KEL_OK);
  EXPECT_FALSE(PathExists(m_temp / L"to folder.lnk"));
  EXPECT_EQ(ReadBytes(m_temp / L"target\\inside.txt"), "inside");
}

TEST_F(Shortcuts, CopiesEitherTheLinkOrWhatItPointsTo) {
  kelcore::InterfacePtr<qvILocalFile> link = NewFile(m_temp / L"ToFile.LNK", true);
  // The folder "copies" does not exist yet, so the first copy has to create it.
  kelcore::InterfacePtr<qvILocalFile> dest = NewFile(m_temp / L"copies");
  WText asTarget(L"content.txt");
  // The method called decides what is copied, not the object's follow flag: link follows in both
  // cases, but this call writes the 12 bytes of file.txt and CopyTo below writes the bytes of the
  // shortcut.
  EXPECT_EQ(link->CopyToFollowingLinks(dest.Get(), asTarget.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"copies\\content.txt"), "twelve bytes");
  WText asLink(L"again.lnk");
  EXPECT_EQ(link->CopyTo(dest.Get(), asLink.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"copies\\again.lnk"), ReadBytes(m_temp / L"ToFile.LNK"));

  // A followed link to a folder as the new parent: the copy lands in the folder.
  kelcore::InterfacePtr<qvILocalFile> file = NewFile(m_temp / L"file.txt");
  // This object is made with following switched off, so it is CopyToFollowingLinks that resolves
  // the parent. CopyTo takes the same parent as the .lnk file it is and refuses it as no folder.
  kelcore::InterfacePtr<qvILocalFile> linkedParent = NewFile(m_temp / L"to folder.lnk", false);
  // An empty name keeps the source's leaf name, hence target\file.txt.
  WText sameName;
  EXPECT_EQ(file->CopyToFollowingLinks(linkedParent.Get(), sameName.Get()), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"target\\file.txt"), "twelve bytes");
  EXPECT_EQ(file->CopyTo(linkedParent.Get(), sameName.Get()), KEL_E_FILE_DEST_NOT_DIR);
}

TEST_F(Shortcuts, TargetsOutsideTheAnsiCodePage) {
  // On a Western ANSI code page these characters have no byte form, so a narrow conversion
  // anywhere between shortcut and listing would lose the path.
  const std::wstring name = L"\x65E5\x672C\x8A9E";
  ASSERT_TRUE(CreateDirectoryW((m_temp / name).c_str(), nullptr));
  // A hex escape takes in every hex digit that follows it; the dot ends this one. A file name
  // going on with a digit or a letter from a to f would change the character.
  ASSERT_TRUE(WriteBytes(m_temp / (name + L"\\\x0416.txt"), "wide"));
  ASSERT_TRUE(MakeShortcut(m_temp / (name + L".lnk"), m_temp / name));
  kelcore::InterfacePtr<qvILocalFile> followed = NewFile(m_temp / (name + L".lnk"), true);
  bool isDirectory = false;
  EXPECT_EQ(followed->IsDirectory(&isDirectory), KEL_OK);
  EXPECT_TRUE(isDirectory);
  std::set<std::wstring> paths = ListPaths(followed.Get());
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(_wcsicmp(paths.begin()->c_str(), (m_temp / (name + L"\\\x0416.txt")).c_str()), 0);
}

}  // namespace
