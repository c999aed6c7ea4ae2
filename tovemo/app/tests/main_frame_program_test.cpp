// tovemo.exe with its main frame, against the loopback service, on a fresh
// user profile whose repository was seeded beforehand (one category, one
// album over a folder of pictures): the frame with its net bar, navigator
// and status bar; a second start fronting the first; the stop utility
// closing it; a minimised start going to the tray.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "instance_probe.h"
#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "kelcore.h"
#include "program_test_support.h"
#include "repos/repository.h"
#include "frames_test_support.h"
#include "repository_fixture.h"
#include "running_service.h"

using namespace programtest;

namespace {

template <class I>
kelcore::InterfacePtr<I> CreateComponent(const qvID& cid) {
  kelcore::InterfacePtr<qvIComponentManager> components;
  kelcore::InterfacePtr<I> object;
  if (KEL_FAILED(KEL_GetComponents(components.Receive()))) return object;
  if (KEL_FAILED(components->CreateInstance(cid, nullptr, I::kIID, object.ReceiveVoid()))) object.Reset();
  return object;
}

// The repository of the profile's folder, made by repos.dll in this
// process and closed again: category "Holidays" with album "Summer" over
// `pictures` (three small pictures written there).
bool SeedRepository(const std::wstring& profileFolder, const std::wstring& pictures) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(
        testsupport::WriteBmp(pictures + L"\\p0" + std::to_wstring(i) + L".bmp", 64, 48, RGB(60 * i, 120, 200)));
  }
  auto repository = CreateComponent<repos::IRepository>(repos::kRepositoryCid);
  if (!repository) return false;
  kelcore::InterfacePtr<qvILocalFile> profile;
  qvWStringContainer path;
  std::wstring folder = profileFolder.substr(0, profileFolder.size() - 1);
  KEL_WStringAlloc(&path, folder.c_str(), KEL_STRING_MEASURE, 0);
  qvresult rv = KEL_NewFile(&path, 0, profile.Receive());
  KEL_WStringFree(&path);
  if (KEL_FAILED(rv) || KEL_FAILED(repository->Open(profile.Get(), 0, 0))) return false;
  bool made = false;
  auto categoryInfo = CreateComponent<repos::ICategoryInfo>(repos::kCategoryInfoCid);
  auto albumInfo = CreateComponent<repos::IAlbumInfo>(repos::kAlbumInfoCid);
  kelcore::InterfacePtr<IPath> location = frames_test::PathOf(pictures);
  if (categoryInfo && albumInfo && location) {
    frames_test::Text name("Holidays");
    categoryInfo->SetName(name.Get());
    categoryInfo->SetAuthorizeMethod(repos::kAuthorizePublic);
    kelcore::InterfacePtr<repos::ICategory> category;
    if (KEL_SUCCEEDED(repository->CreateCategory(categoryInfo.Get(), nullptr, category.Receive()))) {
      int64 id = -1;
      category->GetId(&id);
      frames_test::Text albumName("Summer");
      albumInfo->SetName(albumName.Get());
      albumInfo->SetLocation(location.Get());
      albumInfo->SetCategoryId(id);
      kelcore::InterfacePtr<repos::IAlbum> album;
      made = KEL_SUCCEEDED(repository->CreateAlbum(albumInfo.Get(), nullptr, album.Receive()));
    }
  }
  repository->Close(0);
  return made;
}

// A program folder like the build's, made in `into`, whose service settings
// point at the running service.
std::wstring ProgramFolderFor(const testsupport::TempFolder& into, const RunningService& service) {
  const std::wstring folder = ProgramFolderWithout(into, L"-");
  const std::wstring ini = folder + L"tovemo-service.ini";
  WritePrivateProfileStringW(L"service", L"registration_host", L"127.0.0.1", ini.c_str());
  WritePrivateProfileStringW(L"service", L"registration_port", std::to_wstring(service.RegistrationPort()).c_str(),
                             ini.c_str());
  WritePrivateProfileStringW(L"service", L"node_port", std::to_wstring(service.NodePort()).c_str(), ini.c_str());
  WritePrivateProfileStringW(L"service", L"web_host", L"127.0.0.1", ini.c_str());
  WritePrivateProfileStringW(L"service", L"web_port", std::to_wstring(service.WebPort()).c_str(), ini.c_str());
  return folder;
}

// A property of the profile's repository, read with repos.dll in this
// process ("<none>" when it cannot be read).
std::string RepositoryProperty(const std::wstring& profileFolder, const char* name) {
  auto repository = CreateComponent<repos::IRepository>(repos::kRepositoryCid);
  if (!repository) return "<none>";
  kelcore::InterfacePtr<qvILocalFile> profile;
  qvWStringContainer path;
  std::wstring folder = profileFolder.substr(0, profileFolder.size() - 1);
  KEL_WStringAlloc(&path, folder.c_str(), KEL_STRING_MEASURE, 0);
  qvresult rv = KEL_NewFile(&path, 0, profile.Receive());
  KEL_WStringFree(&path);
  if (KEL_FAILED(rv) || KEL_FAILED(repository->Open(profile.Get(), 0, 0))) return "<none>";
  qvStringContainer value;
  KEL_StringAlloc(&value, nullptr, 0, 0);
  std::string result = "<none>";
  if (KEL_SUCCEEDED(repository->GetProperty(name, &value)))
    result.assign(KEL_StringGetBuffer(&value), KEL_StringGetLength(&value));
  KEL_StringFree(&value);
  repository->Close(0);
  return result;
}

// Polls `done` for up to `ms`; whether it became true.
template <class F>
bool WaitUntil(F done, DWORD ms = 10000) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

struct ChildSearch {
  const wchar_t* className;
  bool found;
};

BOOL CALLBACK FindChildOfClass(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  wchar_t name[64] = {};
  if (IsWindowVisible(window) && GetClassNameW(window, name, 64) && wcscmp(name, search->className) == 0) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

// Whether `parent` has a visible descendant of the class.
bool ChildOfClass(HWND parent, const wchar_t* className) {
  ChildSearch search = {className, false};
  EnumChildWindows(parent, &FindChildOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A screenshot for a person to look at, when TOVEMO_SCREENSHOTS names a folder.
void Screenshot(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"TOVEMO_SCREENSHOTS", folder, MAX_PATH))
    frames_test::SaveScreenshot(std::wstring(folder) + L"\\" + name);
}

class MainFrameProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_service.Ready()) << m_service.Problem();
    m_folder = ProgramFolderFor(m_program, m_service);
    ASSERT_TRUE(SeedRepository(m_profile.TovemoFolder(), m_pictures.Path()));
    WriteBytes(m_profile.TovemoFolder() + L"tovemo.ini", kQuietStart);
  }
  // Starts the program and waits for its frame (shown unless `hidden`).
  HWND StartProgram(Program& program, int showState = -1, bool hidden = false) {
    if (!program.Start(m_folder, m_folder, L"", L"", showState)) return nullptr;
    if (!hidden) return program.WindowOfClass(L"TovemoMainFrameWindow", kStartLimit);
    const auto end = Clock::now() + std::chrono::milliseconds(kStartLimit);
    HWND frame = nullptr;
    while (!frame && Clock::now() < end && program.ExitWithin(0) == -1) {
      frame = program.AnyWindowOfClass(L"TovemoMainFrameWindow");
      if (!frame) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return frame;
  }

  RunningService m_service;
  FreshProfile m_profile;
  testsupport::TempFolder m_pictures;
  testsupport::TempFolder m_program;
  std::wstring m_folder;
};

TEST_F(MainFrameProgram, TheFrameShowsTheNetBarTheNavigatorAndTheStatusBarAndClosesWithOne) {
  Program program;
  HWND frame = StartProgram(program);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !program.AnyWindowOfClass(L"TovemoSplashWindow"); })) << "the splash goes";
  EXPECT_TRUE(ChildOfClass(frame, L"TovemoNetBarWindow"));
  HWND netBar = FindWindowExW(frame, nullptr, L"TovemoNetBarWindow", nullptr);
  RECT bar = {};
  GetClientRect(netBar, &bar);
  EXPECT_GT(bar.bottom, 0) << "the net bar has a height";
  EXPECT_TRUE(ChildOfClass(frame, L"TovemoRepositoryNavigatorWindow"));
  EXPECT_TRUE(ChildOfClass(frame, L"msctls_statusbar32"));
  EXPECT_TRUE(ChildOfClass(frame, L"AtlAxWin80")) << "the navigator's hosted page";
  EXPECT_EQ(Text(frame), SkinpakString(106));
  RECT rect = {};
  GetWindowRect(frame, &rect);
  EXPECT_GE(rect.right - rect.left, 640);
  EXPECT_GE(rect.bottom - rect.top, 400);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the page's layout and paint
  Screenshot(L"main_frame.bmp");

  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.ExitWithin(kStartLimit), 1) << "WM_QUIT of the destroyed frame";
  // The seeded repository had no daily sign-up record; the start-up wrote one.
  const std::string record = RepositoryProperty(m_profile.TovemoFolder(), "node.signup.status");
  EXPECT_NE(record, "<none>");
  EXPECT_FALSE(record.empty());
}

TEST_F(MainFrameProgram, ASecondStartFrontsTheFirstFromTheTrayAndExitsWithZero) {
  Program first;
  HWND frame = StartProgram(first);
  ASSERT_NE(frame, nullptr);
  // Minimising puts the program in the tray: the frame is hidden.
  PostMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(frame) && IsIconic(frame); }));
  // The first minimise shows the tray's balloon; the frame answers again
  // once the shell has taken it.
  ASSERT_TRUE(WaitUntil([&] {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(frame, kInstanceProbeMessage, 0, 0, SMTO_ABORTIFHUNG, 100, &answer) &&
           answer == kInstanceProbeAck;
  }));

  Program second;
  ASSERT_TRUE(second.Start(m_folder, m_folder));
  EXPECT_EQ(second.ExitWithin(kStartLimit), 0);
  EXPECT_EQ(second.WindowOfClass(L"TovemoSplashWindow", 0), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(frame) && !IsIconic(frame); }))
      << "visible " << IsWindowVisible(frame) << ", iconic " << IsIconic(frame);
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.ExitWithin(kStartLimit), 1);
}

TEST_F(MainFrameProgram, TheStopUtilityClosesTheRunningProgramAndExitsWithZero) {
  Program program;
  HWND frame = StartProgram(program);
  ASSERT_NE(frame, nullptr);
  std::wstring commandLine = L"\"" + BinFolder() + L"tovkill.exe\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION stop = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &stop));
  EXPECT_EQ(WaitForSingleObject(stop.hProcess, kStartLimit), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(stop.hProcess, &code);
  CloseHandle(stop.hProcess);
  CloseHandle(stop.hThread);
  EXPECT_EQ(code, 0u);
  // The program had ended when the utility returned: nothing of it is left.
  EXPECT_NE(program.ExitWithin(0), -1);
  EXPECT_FALSE(IsWindow(frame));
}

TEST_F(MainFrameProgram, TheEndOfTheSessionSavesTheSettingsAndClosesTheRepositoryBeforeItAnswers) {
  Program program;
  HWND frame = StartProgram(program);
  ASSERT_NE(frame, nullptr);
  const std::wstring settings = m_profile.TovemoFolder() + L"tovemo.ini";
  const std::wstring journal = m_profile.TovemoFolder() + L"repository.db-wal";
  // The start's file has [general] only; a save writes every key.
  wchar_t before[16] = {};
  GetPrivateProfileStringW(L"tip", L"webaddr", L"<none>", before, 16, settings.c_str());
  ASSERT_STREQ(before, L"<none>");
  ASSERT_NE(GetFileAttributesW(journal.c_str()), INVALID_FILE_ATTRIBUTES) << "the repository is open";

  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(frame, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  const auto started = Clock::now();
  ASSERT_TRUE(SendMessageTimeoutW(frame, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  // Windows may end the process as soon as the answer is in.
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, program.Id());
  ASSERT_NE(process, nullptr);
  TerminateProcess(process, 99);
  CloseHandle(process);
  EXPECT_EQ(program.ExitWithin(kStartLimit), 99);
  // Well inside the few seconds Windows allows (the frame's own tests bound
  // the node's part to 1 s).
  EXPECT_LT(took, 4000);
  wchar_t after[16] = {};
  GetPrivateProfileStringW(L"tip", L"webaddr", L"<none>", after, 16, settings.c_str());
  EXPECT_STREQ(after, L"1");
  // The last connection's close folds the journal into the database.
  EXPECT_EQ(GetFileAttributesW(journal.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MainFrameProgram, AMinimisedStartLeavesOnlyTheTray) {
  for (int state : {SW_SHOWMINNOACTIVE, SW_SHOWMINIMIZED, SW_MINIMIZE}) {
    SCOPED_TRACE(state);
    Program program;
    HWND frame = StartProgram(program, state, true);
    ASSERT_NE(frame, nullptr);
    // The start-up is over once the splash has gone.
    const auto end = Clock::now() + std::chrono::milliseconds(kStartLimit);
    while (program.AnyWindowOfClass(L"TovemoSplashWindow") && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(IsWindowVisible(frame));
    EXPECT_EQ(program.WindowOfClass(L"TovemoMainFrameWindow", 0), nullptr);
    EXPECT_EQ(program.ExitWithin(0), -1) << "it runs on in the tray";
    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.ExitWithin(kStartLimit), 1);
  }
}

}  // namespace
