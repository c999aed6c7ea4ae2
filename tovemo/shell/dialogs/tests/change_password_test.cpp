// The password change against the loopback service: the checks of the
// form, offline, a wrong current password, and a change that the service
// takes (the new password becomes the saved one); busy 0 and 1 in pairs.
#include <windows.h>

#include <oleauto.h>

#include <vector>

#include "change_password_dialog.h"
#include "dialog_fixture.h"
#include "pump.h"
#include "running_service.h"
#include "settings.h"
#include "skinpak/resource_ids.h"
#include "ui/exports.h"
#include "ui.h"
#include "winkit/com_ptr.h"
#include "winkit/window.h"

namespace {

// Must equal the message that the dialog sends to the application window. Otherwise the log stays
// empty, and the tests that expect an empty log would pass without proving anything.
constexpr UINT kOperationBusy = WM_APP + 1002;

// The application window: records the busy messages it is sent.
class BusyRecorder {
 public:
  BusyRecorder() {
    WNDCLASSW type = {};
    type.lpfnWndProc = &BusyRecorder::Proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"TovemoTestBusyRecorder";
    // The class is not unregistered, so this call fails for later recorders in the same process;
    // the window is then created from the class registered first, which has the same procedure.
    RegisterClassW(&type);
    m_window = CreateWindowExW(0, type.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               type.hInstance, nullptr);
    s_log = &log;
  }
  ~BusyRecorder() {
    DestroyWindow(m_window);
    s_log = nullptr;
  }
  HWND Get() const { return m_window; }
  std::vector<WPARAM> log;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kOperationBusy && s_log) s_log->push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND m_window;
  // The window procedure is static and reaches the log through this pointer, so only one recorder
  // can be in use at a time. It is null outside a recorder's life, which Proc checks.
  static std::vector<WPARAM>* s_log;
};
std::vector<WPARAM>* BusyRecorder::s_log = nullptr;

// Builds the expected text from a resource by replacing the first "%d": with 5, "at least %d"
// would become "at least 5". A text without the mark is returned unchanged.
std::wstring WithNumber(UINT id, int number) {
  std::wstring text = Resource(id);
  size_t at = text.find(L"%d");
  if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(number));
  return text;
}

// Recognises the dialog by its field for the old password, so a message box on top of it gives
// null and the step waits.
HWND PasswordDialog() {
  HWND top = TopWindow();
  return top && GetDlgItem(top, IDC_OLD_PASSWORD) ? top : nullptr;
}

class ChangePasswordTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(m_service.Ready()) << m_service.Problem();
    m_settings.UseFile(m_profile / L"tovemo.ini");
    ASSERT_TRUE(m_settings.Load());
    m_host.SetSettings(&m_settings);
    m_host.SetApplicationWindow(m_application.Get());
    ASSERT_EQ(UICreateNode(m_node.Receive()), S_OK);
    m_host.SetNode(m_node.Get());
    BSTR host = SysAllocString(L"127.0.0.1");
    m_node->put_RemoteAddress(host);
    m_node->put_LocalAddress(host);
    // A string passed to a property setter stays the caller's, so one string serves both addresses
    // and is freed after the calls.
    SysFreeString(host);
    m_node->put_RemotePort(m_service.NodePort());
    m_node->put_LocalPort(0);
  }
  void TearDown() override {
    // The host drops its pointer first, so that it never holds a node that is shut down or
    // released.
    m_host.SetNode(nullptr);
    // TearDown also runs after a fatal failure in SetUp, when the node may not have been created.
    if (m_node) m_node->Shutdown();
    m_node.Reset();
    DialogTest::TearDown();
  }

  // Creates the account on the service, waits for the sign-up to end, then signs in with the same
  // name and password and waits for the online state. The checks are fatal only inside this
  // function, so a caller must wrap it in ASSERT_NO_FATAL_FAILURE to stop its test as well.
  void SignUpAndIn(const wchar_t* user, const wchar_t* password) {
    winkit::ComPtr<INodeAccountInfoDispatch> account;
    ASSERT_EQ(UICreateNodeAccountInfo(account.Receive()), S_OK);
    BSTR name = SysAllocString(user), secret = SysAllocString(password);
    BSTR email = SysAllocString(L"tester@example.org"), full = SysAllocString(L"Tester"), country = SysAllocString(L"fi");
    account->put_Username(name);
    account->put_password(secret);
    account->put_EmailAddress(email);
    account->put_FullName(full);
    account->put_CountryCode(country);
    ASSERT_EQ(m_node->SignUp(account.Get()), S_OK);
    ASSERT_EQ(m_node->WaitForSignUpStatus(), S_OK);
    NodeOperationStatusEnum status = _NodeOperation_Unknown;
    m_node->get_SignUpStatus(&status);
    ASSERT_EQ(status, _NodeOperation_Success);
    m_node->put_Username(name);
    m_node->put_password(secret);
    ASSERT_EQ(m_node->SignIn(), S_OK);
    for (BSTR text : {name, secret, email, full, country}) SysFreeString(text);
    NodeStateEnum state = _NodeState_Offline;
    // SignIn returning S_OK does not yet mean online, so the state is polled while messages are
    // pumped.
    testsupport::PumpUntil(
        [&] {
          m_node->get_State(&state);
          return state == _NodeState_Online;
        },
        20000);
    // Tells a timeout from success by the last state that the loop read.
    ASSERT_EQ(state, _NodeState_Online);
  }

  // Writes all three fields, so that no attempt inherits text from the one before.
  static void Fill(HWND dialog, const wchar_t* old, const wchar_t* fresh, const wchar_t* again) {
    Type(dialog, IDC_OLD_PASSWORD, old);
    Type(dialog, IDC_NEW_PASSWORD, fresh);
    Type(dialog, IDC_NEW_PASSWORD_AGAIN, again);
  }

  RunningService m_service;
  tovemo::Settings m_settings;
  BusyRecorder m_application;
  winkit::ComPtr<INodeDispatch> m_node;
};

TEST_F(ChangePasswordTest, TheFormIsCheckedFieldByFieldWithTheFocusOnTheFirstBadOne) {
  // Four and 25 letters lie just outside the limits of 5 and 24 that the messages name. The last
  // row differs only in the case of one letter, so the comparison has to be case-sensitive.
  struct Case {
    const wchar_t* old;
    const wchar_t* fresh;
    const wchar_t* again;
    int field;
    std::wstring message;
  } cases[] = {
      {L"", L"second", L"second", IDC_OLD_PASSWORD, Resource(IDS_PASSWORD_CURRENT_EMPTY)},
      {L"abcd", L"second", L"second", IDC_OLD_PASSWORD, WithNumber(IDS_PASSWORD_TOO_SHORT, 5)},
      {L"abcdefghijklmnopqrstuvwxy", L"second", L"second", IDC_OLD_PASSWORD, WithNumber(IDS_PASSWORD_TOO_LONG, 24)},
      {L"first", L"", L"", IDC_NEW_PASSWORD, Resource(IDS_PASSWORD_NEW_EMPTY)},
      {L"first", L"abc", L"abc", IDC_NEW_PASSWORD, WithNumber(IDS_PASSWORD_TOO_SHORT, 5)},
      {L"first", L"Second", L"second", IDC_NEW_PASSWORD_AGAIN, Resource(IDS_PASSWORDS_DIFFER)},
  };
  std::vector<std::wstring> lines;
  std::vector<int> focus;
  std::vector<bool> lineShown;
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then([&] {
    HWND dialog = PasswordDialog();
    if (!dialog) return false;
    for (const Case& c : cases) {
      Fill(dialog, c.old, c.fresh, c.again);
      // Sent rather than posted: the dialog has finished its checks when the call returns, so the
      // line and the focus below belong to this case.
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      lines.push_back(ItemText(dialog, IDC_MESSAGE_LINE));
      lineShown.push_back(Visible(dialog, IDC_MESSAGE_LINE));
      // GetFocus sees only windows of the calling thread's queue, so this step has to run on the
      // dialog's thread.
      focus.push_back(GetDlgCtrlID(GetFocus()));
    }
    Screenshot(dialog, L"change_password_refused");
    // Refused input leaves the dialog open, so the script must close it for Run to return.
    Click(dialog, IDCANCEL);
    return true;
  });
  tovemo::ChangePasswordDialog dialog(m_host);
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  // Fatal because the loop indexes six entries; had the step not run, the vectors would be empty.
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(lines[i], cases[i].message) << i;
    EXPECT_TRUE(lineShown[i]) << i;
    EXPECT_EQ(focus[i], cases[i].field) << i;
  }
  EXPECT_TRUE(m_application.log.empty());  // nothing was sent
}

TEST_F(ChangePasswordTest, OfflineShowsThePleaseSignInMessageAndSendsNothing) {
  std::wstring message;
  // The steps nest: the first is still inside its click on OK when the second answers the message
  // box which that click opened. Only then does the first go on to cancel the dialog.
  ModalDriver script(ModalDriver::kStepsNest);
  script
      .Then([&] {
        HWND dialog = PasswordDialog();
        if (!dialog) return false;
        Fill(dialog, L"first-pass", L"second-pass", L"second-pass");
        Click(dialog, IDOK);  // answered by the next step
        Click(dialog, IDCANCEL);
        return true;
      })
      .Then([&] {
        HWND box = TopWindow();
        if (!IsMessageBox(box)) return false;
        message = MessageBoxText(box);
        // Posted, so that this step can return before the box closes and the click that opened it
        // resumes.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
      });
  tovemo::ChangePasswordDialog dialog(m_host);
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  EXPECT_EQ(message, Resource(IDS_PASSWORD_SIGN_IN_FIRST));
  EXPECT_TRUE(m_application.log.empty());
}

TEST_F(ChangePasswordTest, AWrongPasswordStaysInTheDialogAndTheRightOneIsSavedAfterwards) {
  ASSERT_NO_FATAL_FAILURE(SignUpAndIn(L"changer-25", L"first-pass"));
  // Starts as the old password, so the check at the end shows that the change replaced it.
  m_settings.m_password = L"first-pass";
  std::wstring line, doneMessage, doneCaption;
  int focus = 0;
  bool okEnabledAfter = false;
  ModalDriver script(ModalDriver::kStepsNest, 60000);
  script
      .Then([&] {
        HWND dialog = PasswordDialog();
        if (!dialog) return false;
        Screenshot(dialog, L"change_password");
        Fill(dialog, L"wrong-pass", L"second-pass", L"second-pass");
        Click(dialog, IDOK);  // waits for the service's answer
        line = ItemText(dialog, IDC_MESSAGE_LINE);
        focus = GetDlgCtrlID(GetFocus());
        // OK has to be enabled again after the refusal, or the second attempt in the same dialog
        // could not be made.
        okEnabledAfter = Enabled(dialog, IDOK);
        Screenshot(dialog, L"change_password_bad_password");
        Fill(dialog, L"first-pass", L"second-pass", L"second-pass");
        Click(dialog, IDOK);  // the success box is answered by the next step
        return true;
      })
      .Then([&] {
        HWND box = TopWindow();
        if (!IsMessageBox(box)) return false;
        doneMessage = MessageBoxText(box);
        doneCaption = winkit::WindowText(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
      });
  tovemo::ChangePasswordDialog dialog(m_host);
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(line, Resource(IDS_OPERATION_BAD_PASSWORD));
  EXPECT_EQ(focus, IDC_OLD_PASSWORD);
  EXPECT_TRUE(okEnabledAfter);
  EXPECT_EQ(doneMessage, Resource(IDS_PASSWORD_CHANGED));
  EXPECT_EQ(doneCaption, Resource(IDS_PASSWORD_CHANGED_TITLE));
  EXPECT_EQ(m_settings.m_password, L"second-pass");
  // Two attempts give two pairs: 0 and 1 around the refused one, then 0 and 1 around the accepted
  // one. A refusal must therefore end its busy state too.
  EXPECT_EQ(m_application.log, (std::vector<WPARAM>{0, 1, 0, 1}));
}

}  // namespace
