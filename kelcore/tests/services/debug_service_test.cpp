// The debug service: the texts it prints, and what an assertion does with
// and without the dialog program "assertbox.exe". The dialog cases run the
// child program kelcore_test_asserter.exe from a program folder of the
// test's own, with the command-line recorder standing in as the dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "child_record.h"
#include "framework_objects.h"
#include "stderr_capture.h"

using namespace testsupport;

namespace {

kelcore::InterfacePtr<qvIDebug> Debug() { return NewByContractID<qvIDebug>(KEL_DEBUG_CONTRACTID); }

TEST(DebugService, AssertionWithoutDialogOrDebuggerPrintsAndGoesOn) {
  kelcore::InterfacePtr<qvIDebug> debug = Debug();
  ASSERT_TRUE(debug);
  // Has to exist before the call, because only what is printed during its lifetime is caught.
  StderrCapture capture;
  EXPECT_EQ(debug->Assertion("count is wrong", "count == 3", "list.cpp", 42), KEL_OK);
  // This line runs: no DebugBreak ended the process.
  EXPECT_EQ(capture.Text(), "###!!! ASSERTION: count is wrong: 'count == 3', file list.cpp, line 42\n");
}

TEST(DebugService, WarningAndBreakPrintTheirLines) {
  kelcore::InterfacePtr<qvIDebug> debug = Debug();
  ASSERT_TRUE(debug);
  StderrCapture capture;
  EXPECT_EQ(debug->Warning("disk almost full", "disk.cpp", 7), KEL_OK);
  // Like the assertion above, Break only prints here and comes back, so its line follows the
  // warning's in the captured text.
  EXPECT_EQ(debug->Break("break.cpp", 9), KEL_OK);
  EXPECT_EQ(capture.Text(), "WARNING: disk almost full, file disk.cpp, line 7\nBreak: at file break.cpp, line 9\n");
}

TEST(DebugService, LongTextsAreCutTo999Characters) {
  kelcore::InterfacePtr<qvIDebug> debug = Debug();
  ASSERT_TRUE(debug);
  std::string text(2000, 'x');
  StderrCapture capture;
  debug->Warning(text.c_str(), "f.cpp", 1);
  std::string printed = capture.Text();
  // The prefix "WARNING: " takes 9 of the 999 characters, which leaves 990 for the text. The file
  // and line that would follow are cut off, but the newline is still added after the cut.
  EXPECT_EQ(printed, "WARNING: " + std::string(990, 'x') + "\n");
}

// A program folder of the test's own: the asserter, kelcore and NSPR, and
// optionally the recorder as "assertbox.exe".
class AssertionDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process ID keeps test programs that run at the same time out of each other's folder. The
    // path ends in a backslash, so that file names can simply be appended.
    m_folder = std::wstring(temp) + L"kelcore-assert-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(m_folder.c_str(), nullptr);
    // The child gets its libraries next to it, so it runs from this folder alone, and each test
    // decides whether a dialog program lies beside it.
    for (const wchar_t* name : {L"kelcore_test_asserter.exe", L"kelcore.dll", L"nspr4.dll", L"plc4.dll", L"plds4.dll"})
      ASSERT_TRUE(CopyFileW((ProgramFolderPath() + name).c_str(), (m_folder + name).c_str(), FALSE)) << name;
  }
  // Files go first, because RemoveDirectoryW only removes an empty folder. Deleting a dialog that
  // was never added, or is already gone, merely fails and is ignored.
  void TearDown() override {
    for (const std::wstring& file : m_extraFiles) DeleteFileW(file.c_str());
    for (const wchar_t* name : {L"kelcore_test_asserter.exe", L"kelcore.dll", L"nspr4.dll", L"plc4.dll", L"plds4.dll",
                                L"assertbox.exe"})
      DeleteFileW((m_folder + name).c_str());
    RemoveDirectoryW(m_folder.c_str());
  }

  // `folder` must end in a backslash. The copy is noted for TearDown, since it may lie outside the
  // test's own folder.
  void AddDialog(const std::wstring& folder) {
    ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), (folder + L"assertbox.exe").c_str(), FALSE));
    m_extraFiles.push_back(folder + L"assertbox.exe");
  }

  // Runs the asserter with `args` (and `directory` as its current folder),
  // waiting at most 60 s; its exit code, its standard error in `errors`.
  DWORD RunAsserter(const std::wstring& args, std::string* errors, const wchar_t* directory = nullptr) {
    TempFile errorFile(L"asserter-stderr");
    // The handle must be marked inheritable here and CreateProcessW must be told to pass handles
    // on (its fifth argument); without either, the child could not write to the file.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE errorHandle = CreateFileW(errorFile.Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = errorHandle;
    startup.hStdOutput = errorHandle;
    PROCESS_INFORMATION child{};
    std::wstring program = m_folder + L"kelcore_test_asserter.exe";
    // The program path is quoted because it may contain spaces. `args` is appended as it is, so
    // callers do their own quoting.
    std::wstring line = L"\"" + program + L"\" " + args;
    // CreateProcessW may write into the command line, so it gets the string's own buffer rather
    // than a constant one. No environment block is given, so the child sees the variables the test
    // has set.
    BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, directory,
                                  &startup, &child);
    CloseHandle(errorHandle);
    EXPECT_TRUE(started);
    if (!started) return 0xFFFFFFFF;
    CloseHandle(child.hThread);
    // Stays at this value if the child never ends, and no test expects it as an exit code.
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(child.hProcess, &code);
    } else {
      ADD_FAILURE() << "the asserter did not end";
      // A child left running would keep its program file in use, and TearDown could not delete the
      // folder.
      TerminateProcess(child.hProcess, 1);
    }
    CloseHandle(child.hProcess);
    std::ifstream in(errorFile.Path().c_str(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    // The child's standard error is a text stream.
    *errors = all.str();
    // Drops only the carriage return of each pair, so the expected texts can be written with a
    // plain "\n".
    for (size_t at; (at = errors->find("\r\n")) != std::string::npos;) errors->erase(at, 1);
    return code;
  }

  std::wstring m_folder;
  std::vector<std::wstring> m_extraFiles;
};

const wchar_t kAssertArgs[] = LR"(assert "size \"big\" C:\dir\\" "n > 0" item.cpp 12)";
const char kAssertLine[] = R"(###!!! ASSERTION: size "big" C:\dir\: 'n > 0', file item.cpp, line 12)";

TEST_F(AssertionDialog, TheDialogGetsTheTextAsOneArgumentAndItsAnswerDecides) {
  AddDialog(m_folder);
  struct Case {
    const char* answer;
    DWORD exitCode;     // of the asserter
    bool breakPrinted;  // "Break: at file ..." after the assertion
  };
  // The recorder's exit code plays the user's answer. 3 ends the asserter with code 3, 5 carries
  // on silently, and both 7 and 0 print the break line and then carry on to exit code 0.
  const Case cases[] = {{"3", 3, false}, {"5", 0, false}, {"7", 0, true}, {"0", 0, true}};
  for (const Case& c : cases) {
    TempFile record(L"assertbox");
    // These variables have to be set before the asserter starts, because it inherits them and
    // passes them on to the dialog it launches.
    ScopedVariable recordFile("KEL_RECORD_FILE", record.NativePath().c_str());
    ScopedVariable answer("KEL_RECORD_EXIT", c.answer);
    std::string errors;
    EXPECT_EQ(RunAsserter(kAssertArgs, &errors), c.exitCode) << "answer " << c.answer;
    ChildRecord dialog = ReadChildRecord(record.Path());
    ASSERT_TRUE(dialog.present) << "answer " << c.answer;
    // One argument in all, although the text holds spaces, quotes and a backslash: the service has
    // to quote it so that it comes out unchanged. It also arrives without the newline that the
    // printed line has.
    ASSERT_EQ(dialog.args.size(), 1u);
    EXPECT_EQ(dialog.args[0], kAssertLine);
    EXPECT_NE(errors.find(std::string(kAssertLine) + "\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Break: at file item.cpp, line 12") != std::string::npos, c.breakPrinted)
        << "answer " << c.answer << ": " << errors;
  }
}

TEST_F(AssertionDialog, WarnModeOnlyPrints) {
  AddDialog(m_folder);
  TempFile record(L"assertbox");
  ScopedVariable recordFile("KEL_RECORD_FILE", record.NativePath().c_str());
  // An answer of 3 would end the asserter with code 3, so the exit code 0 below is a second sign
  // that no dialog was asked.
  ScopedVariable answer("KEL_RECORD_EXIT", "3");
  ScopedVariable warn("CORIX_DEBUG_BREAK", "warn");
  std::string errors;
  EXPECT_EQ(RunAsserter(kAssertArgs, &errors), 0u);
  EXPECT_FALSE(ReadChildRecord(record.Path()).present);
  EXPECT_EQ(errors, std::string(kAssertLine) + "\n");
}

TEST_F(AssertionDialog, ADialogProgramElsewhereIsNeverPickedUp) {
  // One in the current folder and one on the search path, none beside the program.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring elsewhere = std::wstring(temp) + L"kelcore-elsewhere-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  AddDialog(elsewhere);
  std::string nativeElsewhere(elsewhere.begin(), elsewhere.end());
  const char* path = std::getenv("PATH");
  // Put in front of the existing search path, so a lookup by bare name would come upon this copy
  // first.
  ScopedVariable searchPath("PATH", (nativeElsewhere + ";" + (path ? path : "")).c_str());
  TempFile record(L"assertbox");
  ScopedVariable recordFile("KEL_RECORD_FILE", record.NativePath().c_str());
  ScopedVariable answer("KEL_RECORD_EXIT", "3");
  std::string errors;
  // The third argument makes the same folder the child's current one, so both places are tried in
  // one run.
  EXPECT_EQ(RunAsserter(kAssertArgs, &errors, elsewhere.c_str()), 0u) << errors;
  EXPECT_FALSE(ReadChildRecord(record.Path()).present);
  // Without a dialog the assertion is ignored: no break.
  EXPECT_EQ(errors, std::string(kAssertLine) + "\n");
  // Emptied here, so that the folder itself can be removed; TearDown's later attempt on the same
  // file finds nothing.
  DeleteFileW((elsewhere + L"assertbox.exe").c_str());
  RemoveDirectoryW(elsewhere.c_str());
}

TEST_F(AssertionDialog, AbortEndsTheProcessAtOnce) {
  std::string errors;
  // The asserter returns 0 or 12 once a call has come back, so 3 shows that the process ended
  // inside Abort. The 3 in the arguments is only the line number, which does not appear in the
  // output.
  EXPECT_EQ(RunAsserter(L"abort main.cpp 3", &errors), 3u);
  EXPECT_EQ(errors, "\a Abort\n");
}

}  // namespace
