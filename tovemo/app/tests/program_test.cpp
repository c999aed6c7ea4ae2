// tovemo.exe started as a user starts it, each time with a fresh user
// profile (the application-data folder pointed at a new folder for the
// length of a test), watched from outside: its windows, its exit code, its
// files, and its log (NSPR_LOG_MODULES=tovemo:4).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "instance_probe.h"
#include "program_test_support.h"
#include "skinpak/resource_ids.h"


using namespace programtest;

// The profiles and program copies (about 90 MB each) go with the test that
// made them: the temporary folder of a kept prefix is never emptied.
TEST(Program, TheProfileAndTheProgramCopyAreRemovedWithTheirTest) {
  std::wstring profileFolder, programFolder;
  {
    // The inner block ends the lives of the profile and the program copy, so their destructors
    // have run before the checks below. Just the two path strings outlive it.
    FreshProfile profile;
    WriteBytes(profile.TovemoFolder() + L"tovemo.ini", kQuietStart);
    profileFolder = profile.TovemoFolder();
    const testsupport::TempFolder into;
    // No file is called "-", so nothing is left out and the copy is complete.
    programFolder = ProgramFolderWithout(into, L"-");
    ASSERT_TRUE(Exists(programFolder + L"tovemo.exe"));
  }
  EXPECT_FALSE(Exists(profileFolder));
  EXPECT_FALSE(Exists(programFolder));
}

TEST(Program, ASecondStartBringsTheFirstForwardAndExitsWithZero) {
  for (const wchar_t* mode : {L"hidden", L"minimised"}) {
    SCOPED_TRACE(Utf8(mode));
    const std::wstring readyName = L"tovemo-program-test-ready-" + std::to_wstring(GetCurrentProcessId());
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    std::wstring commandLine = L"tovemo_first_instance_stand_in.exe " + readyName + L" " + mode;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION first = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &first));
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    CloseHandle(ready);
    HWND frame = FindWindowW(L"TovemoMainFrameWindow", nullptr);
    ASSERT_NE(frame, nullptr);
    // Hidden mode passes by the first half and minimised mode by the second, since a minimised
    // window still counts as visible.
    EXPECT_TRUE(!IsWindowVisible(frame) || IsIconic(frame));

    {
      Program second;
      ASSERT_TRUE(second.Start(BinFolder(), BinFolder()));
      EXPECT_EQ(second.ExitWithin(kStartLimit), 0);
      EXPECT_EQ(second.WindowOfClass(L"TovemoSplashWindow", 0), nullptr);
    }
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_FALSE(IsIconic(frame));
    EXPECT_EQ(GetForegroundWindow(), frame);

    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(first.hProcess, &code);
    EXPECT_EQ(code, 10u) << "the stand-in's other window was probed";
    CloseHandle(first.hProcess);
    CloseHandle(first.hThread);
  }
}

TEST(Program, TheSplashShowsItsLabelsAndItsBarReachesFifty) {
  for (const bool synchronize : {false, true}) {
    SCOPED_TRACE(synchronize ? "synchronize" : "no synchronize");
    FreshProfile profile;
    // kQuietStart ends inside [general], so the line appended here becomes a key of that section.
    WriteBytes(profile.TovemoFolder() + L"tovemo.ini", std::string(kQuietStart) +
                                                         (synchronize ? "synchronize=1\r\n" : "synchronize=0\r\n"));
    // Declared before the program and so destroyed after it: a process still running is ended
    // before the folder of its open log is removed.
    const testsupport::TempFolder logs;
    const std::wstring log = logs / L"tovemo.log";
    Program program;
    ASSERT_TRUE(program.Start(BinFolder(), BinFolder(), log));
    HWND frame = program.WindowOfClass(L"TovemoMainFrameWindow", kStartLimit);
    ASSERT_NE(frame, nullptr);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    // The log is read after the process has ended, when all its lines are written. That way the
    // test need not catch labels that are on screen for a moment.
    EXPECT_EQ(program.ExitWithin(kStartLimit), 1);

    const std::string lines = ReadBytes(log);
    // String 103 with the long version text.
    const std::string version = "Version 0.6.5 (build 1025)";
    EXPECT_NE(lines.find("[" + Utf8(SkinpakString(102)) + "] [" + version + "] [" + Utf8(SkinpakString(105)) + "]"),
              std::string::npos)
        << lines;
    // The repository's own labels stay off the splash.
    const UINT steps[] = {IDS_STARTUP_STEP_MODULES,
                          IDS_STARTUP_STEP_SETTINGS,
                          IDS_STARTUP_STEP_REPOSITORY,
                          IDS_STARTUP_STEP_NETWORK,
                          static_cast<UINT>(synchronize ? IDS_STARTUP_STEP_SYNCHRONIZE : IDS_STARTUP_STEP_ALBUMS),
                          IDS_STARTUP_STEP_NAVIGATOR};
    // Each search starts where the last label was found, which turns a plain search into a check
    // of order. A missing label leaves the position alone, so the labels after it are still
    // checked from the last hit.
    size_t at = 0;
    for (UINT id : steps) {
      const std::string label = Utf8(SkinpakString(IDS_STARTUP_TASK)) + ": " + Utf8(SkinpakString(id));
      const size_t found = lines.find(label, at);
      EXPECT_NE(found, std::string::npos) << label << " in order in\n" << lines;
      if (found != std::string::npos) at = found;
    }
    // The two steps exclude each other. The bare step text is looked for, without the task prefix,
    // so it may not turn up anywhere in the log.
    const UINT skipped = synchronize ? IDS_STARTUP_STEP_ALBUMS : IDS_STARTUP_STEP_SYNCHRONIZE;
    EXPECT_EQ(lines.find(Utf8(SkinpakString(skipped))), std::string::npos);
    EXPECT_NE(lines.find("splash: finished with the bar at 50 of 50"), std::string::npos) << lines;

    // A loaded start-up saves the settings: the file holds them again.
    EXPECT_NE(ReadBytes(profile.TovemoFolder() + L"tovemo.ini").size(), 0u);
  }
}

TEST(Program, AMissingModuleShowsItsMessageExitsWithOneAndLeavesTheSettingsAlone) {
  struct Case {
    const wchar_t* missing;
    std::wstring message;  // the start of the text
  };
  const std::wstring failed = SkinpakString(IDS_STARTUP_FAILED);
  // The first text is spelled out because the program's strings live in skinpak.dll, the file
  // missing in that case. The second is a format string, cut at its first '%' since what is filled
  // in there varies.
  const Case cases[] = {
      {L"skinpak.dll", L"Tovemo cannot start: its file skinpak.dll is missing"},
      {L"net.dll", failed.substr(0, failed.find(L'%'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.missing));
    // An empty expected text would match anything, because the comparison below would then take
    // zero characters of the message.
    ASSERT_FALSE(c.message.empty());
    FreshProfile profile;
    const std::wstring ini = profile.TovemoFolder() + L"tovemo.ini";
    WriteBytes(ini, kUserSettings);
    const testsupport::TempFolder programFolder, workingFolder;
    const std::wstring folder = ProgramFolderWithout(programFolder, c.missing);
    // A copy planted in the working folder is not taken in its place.
    const std::wstring working = WithSlash(workingFolder);
    CopyFileW((BinFolder() + c.missing).c_str(), (working + c.missing).c_str(), FALSE);

    Program program;
    ASSERT_TRUE(program.Start(folder, working));
    HWND box = program.WindowOfClass(L"#32770", kStartLimit);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(AnswerMessageBox(box).substr(0, c.message.size()), c.message);
    EXPECT_EQ(program.ExitWithin(kStartLimit), 1);
    // A start that fails must not save: defaults written over this file would lose the user's name
    // and hotkey. A start that loads does write it.
    EXPECT_EQ(ReadBytes(ini), kUserSettings);
  }
}

TEST(Program, ADamagedDatabaseBringsTheChoiceAndCancelEndsQuietly) {
  FreshProfile profile;
  const std::wstring database = profile.TovemoFolder() + L"repository.db";
  // An SQLite 3 database begins with a fixed header text, so a file of one repeated byte cannot be
  // opened as one.
  const std::string garbage(4096, '\x5A');
  WriteBytes(database, garbage);
  WriteBytes(profile.TovemoFolder() + L"tovemo.ini", kUserSettings);

  Program program;
  ASSERT_TRUE(program.Start(BinFolder(), BinFolder()));
  HWND dialog = program.WindowOfClass(L"#32770", kStartLimit);
  ASSERT_NE(dialog, nullptr);
  // Message boxes and dialogs share the class #32770, so a control of the choice dialog is what
  // tells it from an error message.
  ASSERT_NE(GetDlgItem(dialog, IDC_STARTUP_STATE), nullptr) << "not the start-up choice";
  EXPECT_EQ(Text(GetDlgItem(dialog, IDC_STARTUP_STATE)), SkinpakString(IDS_STARTUP_STATE0 + 3));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_STARTUP_ACTION0)));  // no upgrade of a damaged file
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_STARTUP_ACTION2)));   // start empty

  // The splash stays behind it with its labels.
  HWND splash = program.WindowOfClass(L"TovemoSplashWindow", 0);
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(Text(GetDlgItem(splash, 1001)),
            SkinpakString(IDS_STARTUP_TASK) + L": " + SkinpakString(IDS_STARTUP_STEP_DATABASE));
  // PBM_GETPOS carries no pointers, so it works on a control of another process. The bar must
  // stand between its ends, as the start-up is waiting halfway.
  const LRESULT position = SendMessageW(GetDlgItem(splash, 1002), PBM_GETPOS, 0, 0);
  EXPECT_GT(position, 8);
  EXPECT_LT(position, 50);

  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  const auto end = Clock::now() + std::chrono::milliseconds(kStartLimit);
  long code = -1;
  // The choice dialog may still be up in the first rounds, hence the comparison with it. Any other
  // box is reported and also answered, or the program would wait on it until the limit.
  while (code == -1 && Clock::now() < end) {
    HWND box = program.WindowOfClass(L"#32770", 50);
    if (box && box != dialog) {
      ADD_FAILURE() << "a message after Cancel: " << Utf8(AnswerMessageBox(box));
    }
    code = program.ExitWithin(50);
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(ReadBytes(database), garbage);  // nothing was done to it
}

TEST(Program, AnActionChosenForADamagedDatabaseLetsTheStartUpGoOn) {
  FreshProfile profile;
  const std::wstring database = profile.TovemoFolder() + L"repository.db";
  WriteBytes(database, std::string(4096, '\x5A'));
  const testsupport::TempFolder logs;
  const std::wstring log = logs / L"tovemo.log";

  WriteBytes(profile.TovemoFolder() + L"tovemo.ini", kQuietStart);

  Program program;
  ASSERT_TRUE(program.Start(BinFolder(), BinFolder(), log));
  HWND dialog = program.WindowOfClass(L"#32770", kStartLimit);
  ASSERT_NE(dialog, nullptr);
  // The click is sent, so it has been handled before OK is posted. With OK first, the dialog could
  // close without the chosen action.
  SendMessageW(GetDlgItem(dialog, IDC_STARTUP_ACTION2), BM_CLICK, 0, 0);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  HWND frame = program.WindowOfClass(L"TovemoMainFrameWindow", kStartLimit);
  ASSERT_NE(frame, nullptr);
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.ExitWithin(kStartLimit), 1);
  EXPECT_NE(ReadBytes(log).find("splash: finished with the bar at 50 of 50"), std::string::npos);

  // The damaged file was moved aside, and a new database is in its place.
  WIN32_FIND_DATAW data;
  // The pattern accepts any ending after ".damaged", and none at all.
  HANDLE find = FindFirstFileW((database + L".damaged*").c_str(), &data);
  EXPECT_NE(find, INVALID_HANDLE_VALUE);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  // The header is 16 bytes long, these 15 characters and a closing zero, which the comparison
  // leaves out.
  EXPECT_EQ(ReadBytes(database).substr(0, 15), "SQLite format 3");
}
