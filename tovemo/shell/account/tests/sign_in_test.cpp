// The sign-in sheet and the sign-up dialog driven as a user drives them,
// against the running service: sign up through the sheet and sign in, a
// wrong password, the name check, and the sheet's field handling.
#include "account_rules.h"
#include "account_test_support.h"
#include "running_service.h"
#include "shell_messages.h"
#include "sign_in_sheet.h"
#include "sign_up_quota.h"
#include "skinpak/account_ids.h"
#include "status_texts.h"
#include "string_helpers.h"
#include "winkit/com_ptr.h"
#include "winkit/window.h"

namespace {

using namespace accounttest;
using namespace testsupport;

// The button is a child of the property sheet, not of the page, so FinishEnabled passes this id to
// GetDlgItem together with the sheet's window and not the page's.
constexpr int kFinishButton = 0x3025;

// A message-only window that counts WM_OPERATIONBUSY, as the main frame gets it.
struct BusyCounter {
  // Every test builds a fresh fixture, so in one process this class is registered again and again.
  // After the first time RegisterClassW fails because the name exists, and CreateWindowW goes on
  // with the class already there; that is why the result is not looked at.
  BusyCounter() {
    WNDCLASSW info = {};
    info.lpfnWndProc = &Procedure;
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = L"AccountTestBusyCounter";
    RegisterClassW(&info);
    window = CreateWindowW(L"AccountTestBusyCounter", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    // The pointer can be stored only once CreateWindowW has returned. The messages sent during
    // creation therefore reach Procedure with no object behind the window, and its null test lets
    // them fall through to DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~BusyCounter() { DestroyWindow(window); }
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BusyCounter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == tovemo::WM_OPERATIONBUSY) self->events.push_back(static_cast<int>(wParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND window = nullptr;
  // The wParam values in order of arrival. One wait for the service adds 0 when it begins and 1
  // when it ends, so two waits read 0, 1, 0, 1; a missing end or a nested wait would change the
  // pattern.
  std::vector<int> events;
};

// Each test queues its user actions as ModalDriver steps and then calls RunSignInSheet, which
// keeps the thread until the sheet closes. The steps run meanwhile: one that returns false is
// tried again later, one that returns true gives way to the next. Every script must therefore end
// by finishing or cancelling the sheet.
class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service has to be up first, because the ini file and the node below are both built from
    // the ports it reports. A fatal failure here still leads to TearDown.
    ASSERT_TRUE(m_service.Ready()) << m_service.Problem();
    m_iniPath = WriteServiceIni(m_service.WebPort(), m_service.RegistrationPort());
    ASSERT_TRUE(m_host.m_service.Load(m_iniPath));
    m_host.m_node = MakeNode(m_service.NodePort());
    ASSERT_TRUE(m_host.m_node);
    // Makes the counter the host's application window, in the main frame's place, so that the busy
    // messages the dialogs raise end up in m_busy.events.
    m_host.m_appWindow = m_busy.window;
    tovemo::RefreshSignUpQuota(&m_host.m_repository);
  }
  void TearDown() override {
    // The node may be null when SetUp stopped early. A node left online is signed out and given up
    // to 10 seconds to go offline while messages are pumped, so that the session is not cut off by
    // the destruction of the members.
    if (m_host.m_node && StateOf(m_host.m_node.Get()) == _NodeState_Online) {
      m_host.m_node->SignOut();
      PumpUntil([&] { return StateOf(m_host.m_node.Get()) == _NodeState_Offline; }, 10000);
    }
    DeleteFileW(m_iniPath.c_str());
  }
  // The sign-in page now shown.
  static HWND Page() { return FindDialogWith(IDC_FORGOT_LINK); }
  // A null page or a missing button gives false as well, since IsWindowEnabled reports FALSE for a
  // null window. Callers can poll this without telling "not there yet" from "disabled".
  static bool FinishEnabled(HWND page) { return IsWindowEnabled(GetDlgItem(SheetOf(page), kFinishButton)) != FALSE; }
  // Posted and not sent: the step returns before the sheet acts on the button. With a sent
  // message, a message box opened by the sheet would hold the step inside this call, and no later
  // step could close the box.
  static void Finish(HWND page) { PostMessageW(SheetOf(page), PSM_PRESSBUTTON, PSBTN_FINISH, 0); }
  static void Cancel(HWND page) { PostMessageW(SheetOf(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }
  static bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
  // Signs a user up through the node, without the dialog.
  NodeOperationStatusEnum SignUpDirectly(const wchar_t* user, const wchar_t* password) {
    // The checks in this helper are EXPECT and not ASSERT because it returns a value, and the
    // ASSERT macros work only in functions returning void. Callers assert on the returned status,
    // which stays _NodeOperation_Unknown if it cannot be read.
    winkit::ComPtr<INodeAccountInfoDispatch> account;
    EXPECT_EQ(UICreateNodeAccountInfo(account.Receive()), S_OK);
    winkit::Bstr name = tovemo::NewBstr(user), secret = tovemo::NewBstr(password),
                 email = tovemo::NewBstr(L"direct@example.org");
    account->put_Username(name.Get());
    account->put_password(secret.Get());
    account->put_EmailAddress(email.Get());
    EXPECT_EQ(m_host.m_node->SignUp(account.Get()), S_OK);
    // SignUp only starts the operation. The status read below is the final one because this call
    // waits for the service's answer first.
    EXPECT_EQ(m_host.m_node->WaitForSignUpStatus(), S_OK);
    NodeOperationStatusEnum status = _NodeOperation_Unknown;
    m_host.m_node->get_SignUpStatus(&status);
    return status;
  }
  bool WaitForState(NodeStateEnum state) {
    // Pumps messages while it waits, up to 20 seconds, because the node needs this thread's
    // message loop to move on. A plain sleep would hold up the very change being waited for.
    return PumpUntil([&] { return StateOf(m_host.m_node.Get()) == state; }, 20000);
  }

  // Members are destroyed in reverse order: the host and its node go first, then the window the
  // host points to, and last the service the node talks to. Keep this order when adding members.
  RunningService m_service;
  BusyCounter m_busy;
  TestHost m_host;
  std::wstring m_iniPath;
};

TEST_F(SignInTest, SignUpThroughTheSheetThenSignIn) {
  // The texts are copied out while the dialogs exist, since their windows are gone once
  // RunSignInSheet returns. They are compared only afterwards, when a failure can no longer leave
  // the sheet open.
  std::wstring infoLine, resultName, resultCountry, resultBirthday, shownName;
  ModalDriver script;
  script.Then("the sign-in page", [&] {
          HWND page = Page();
          if (!page) return false;
          PostClick(page, IDC_SIGN_UP);
          return true;
        })
      .Then("the form pane", [&] {
        HWND form = FindDialogWith(IDC_CHECK_NAME);
        if (!form) return false;
        // The blanks around the name must be trimmed: the info line, the result pane and the
        // settings are all expected to say tester-31. The blanks inside the password on the next
        // line must survive, as the stored value shows.
        SetControlText(form, IDC_USER_NAME, L"  tester-31 ");
        SetControlText(form, IDC_PASSWORD, L"pass word 31");
        SetControlText(form, IDC_PASSWORD_AGAIN, L"pass word 31");
        SetControlText(form, IDC_EMAIL, L"tester31@example.org");
        // Differs from the first address in case alone and must count as the same, or the form
        // would refuse to send and the result pane would never appear.
        SetControlText(form, IDC_EMAIL_AGAIN, L"TESTER31@Example.org");
        // The start index -1 searches the whole list from its top. Looking the country up by its
        // text keeps the test independent of the list's order.
        LRESULT finland = SendDlgItemMessageW(form, IDC_COUNTRY, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(L"Finland"));
        SendDlgItemMessageW(form, IDC_COUNTRY, CB_SETCURSEL, static_cast<WPARAM>(finland), 0);
        PostClick(form, IDC_CHECK_NAME);
        return true;
      })
      .Then("the name is free", [&] {
        HWND form = FindDialogWith(IDC_CHECK_NAME);
        // The info line becoming visible is the sign that the service has answered the name check.
        // Sending the form earlier would mix the two waits whose busy messages are counted below.
        if (!form || !Visible(form, IDC_INFO_LINE)) return false;
        infoLine = ItemText(form, IDC_INFO_LINE);
        PostClick(form, IDC_SIGN_UP_SEND);
        return true;
      })
      .Then("the result pane", [&] {
        HWND result = FindDialogWith(IDC_SHOW_PASSWORD);
        if (!result) return false;
        resultName = ItemText(result, IDC_USER_NAME);
        resultCountry = ItemText(result, IDC_COUNTRY);
        resultBirthday = ItemText(result, IDC_BIRTHDAY);
        PostClick(result, IDOK);
        return true;
      })
      .Then("back on the page", [&] {
        HWND page = Page();
        // The page exists all the time behind the dialog, so finding it is not enough. The result
        // pane must be gone and Finish enabled, and the next check also waits for the new password
        // to arrive in the field.
        if (!page || FindDialogWith(IDC_SHOW_PASSWORD) || !FinishEnabled(page)) return false;
        shownName = ItemText(page, IDC_USER_NAME);
        if (ItemText(page, IDC_PASSWORD) != L"pass word 31") return false;
        Finish(page);
        return true;
      });
  tovemo::RunSignInSheet(m_host, nullptr, -1);
  ASSERT_TRUE(script.Finished()) << script.Failure();

  EXPECT_EQ(infoLine, tovemo::FormatResource(IDS_NAME_IS_FREE, std::wstring(L"tester-31")));
  EXPECT_EQ(resultName, L"tester-31");
  EXPECT_EQ(resultCountry, L"Finland");
  EXPECT_EQ(resultBirthday, L"");
  EXPECT_EQ(shownName, L"tester-31");
  // Two waits for the service, each bracketed by the busy messages.
  EXPECT_EQ(m_busy.events, (std::vector<int>{0, 1, 0, 1}));
  // The sign-up was counted for today.
  tovemo::SignUpQuota quota;
  ASSERT_TRUE(tovemo::LoadSignUpQuota(&m_host.m_repository, tovemo::TodayNumber(), quota));
  EXPECT_EQ(quota.count, 1u);
  // The settings and tovemo.ini hold the account; the node signs in with it.
  EXPECT_EQ(m_host.m_settings.m_username, L"tester-31");
  EXPECT_EQ(m_host.m_settings.m_password, L"pass word 31");
  ASSERT_FALSE(m_host.m_settings.RecentUserNames().empty());
  EXPECT_EQ(m_host.m_settings.RecentUserNames().front(), L"tester-31");
  EXPECT_EQ(m_host.IniValue(L"network", L"username"), L"tester-31");
  std::wstring stored = m_host.IniValue(L"network", L"password");
  EXPECT_NE(stored, L"<none>");
  EXPECT_EQ(stored.find(L"pass"), std::wstring::npos);
  ASSERT_TRUE(WaitForState(_NodeState_Online));
  // Asks the service as well as the node: one session for this user must exist on the other side
  // too.
  EXPECT_EQ(m_service.Control("action=online&user=tester-31"), 1);
}

TEST_F(SignInTest, WrongPasswordFailsInTheNodeAndTheSheetShowsTheStatus) {
  ASSERT_EQ(SignUpDirectly(L"tester-32", L"right-pass"), _NodeOperation_Success);
  // With saving off, the typed password must go to the node alone. The checks after the first run
  // look for it in both the settings and the ini file.
  m_host.m_settings.m_save_password = false;

  ModalDriver script;
  script.Then("the page", [&] {
    HWND page = Page();
    if (!page) return false;
    SetControlText(page, IDC_USER_NAME, L"tester-32");
    SetControlText(page, IDC_PASSWORD, L"wrong-pass");
    Finish(page);
    return true;
  });
  tovemo::RunSignInSheet(m_host, nullptr, -1);
  ASSERT_TRUE(script.Finished()) << script.Failure();
  // The sheet closes as soon as the sign-in has started, so the refusal arrives later and has to
  // be pumped for. Waiting for offline too lets the second sheet start from a node that can sign
  // in again.
  ASSERT_TRUE(PumpUntil([&] {
    NodeSignInStatusEnum status = _NodeSignIn_Unknown;
    m_host.m_node->get_SignInStatus(&status);
    return status == _NodeSignIn_BadUser && StateOf(m_host.m_node.Get()) == _NodeState_Offline;
  }, 20000));
  // Not saved: the node got the typed password, the settings keep none.
  EXPECT_TRUE(m_host.m_settings.m_password.empty());
  EXPECT_EQ(m_host.IniValue(L"network", L"password"), L"<none>");

  // The frame reopens the sheet with the status: its text shows in red at once.
  std::wstring line;
  bool lineVisible = false;
  ModalDriver again;
  again.Then("the reopened page", [&] {
    HWND page = Page();
    if (!page) return false;
    line = ItemText(page, IDC_ERROR_LINE);
    lineVisible = Visible(page, IDC_ERROR_LINE);
    // Only the password is typed. The name tester-32 has to be on the page already, kept from the
    // first run, for this sign-in to succeed.
    SetControlText(page, IDC_PASSWORD, L"right-pass");
    Finish(page);
    return true;
  });
  tovemo::RunSignInSheet(m_host, nullptr, _NodeSignIn_BadUser);
  ASSERT_TRUE(again.Finished()) << again.Failure();
  std::wstring expected;
  tovemo::GetSignInStatusText(_NodeSignIn_BadUser, expected);
  EXPECT_EQ(line, expected);
  EXPECT_TRUE(lineVisible);
  ASSERT_TRUE(WaitForState(_NodeState_Online));
}

TEST_F(SignInTest, SignInWhileOnlineIsRefusedAndTheSheetStaysOpen) {
  ASSERT_EQ(SignUpDirectly(L"tester-33", L"secret-33"), _NodeOperation_Success);
  winkit::Bstr name = tovemo::NewBstr(L"tester-33"), secret = tovemo::NewBstr(L"secret-33");
  m_host.m_node->put_Username(name.Get());
  m_host.m_node->put_password(secret.Get());
  ASSERT_EQ(m_host.m_node->SignIn(), S_OK);
  ASSERT_TRUE(WaitForState(_NodeState_Online));

  std::wstring boxText;
  bool stillOpen = false;
  ModalDriver script;
  script.Then("the page", [&] {
          HWND page = Page();
          if (!page) return false;
          SetControlText(page, IDC_USER_NAME, L"tester-33");
          SetControlText(page, IDC_PASSWORD, L"secret-33");
          Finish(page);
          return true;
        })
      .Then("the message box", [&] {
        HWND box = FindMessageBox(&boxText);
        if (!box) return false;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
      })
      .Then("the page is still there", [&] {
        HWND page = Page();
        // The box must be gone before Cancel is posted, because the sheet is blocked behind it
        // until then.
        if (!page || FindMessageBox()) return false;
        stillOpen = true;
        Cancel(page);
        return true;
      });
  tovemo::RunSignInSheet(m_host, nullptr, -1);
  ASSERT_TRUE(script.Finished()) << script.Failure();
  EXPECT_EQ(boxText, winkit::LoadResourceString(IDS_SIGN_IN_NOT_STARTED));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(StateOf(m_host.m_node.Get()), _NodeState_Online);
}

TEST_F(SignInTest, PageFieldsSuffixAndRecentNames) {
  tovemo::Settings& settings = m_host.m_settings;
  settings.m_username = L"alice-1";
  settings.m_password = L"alice-pass";
  settings.m_save_password = true;
  settings.m_auto_sign_in = false;
  // Added in this order so that alice-1, the later one, heads the list: index 0 is alice-1 and
  // index 1 is bob-22, which the selections below rely on.
  settings.AddRecentUserName(L"bob-22", true);
  settings.AddRecentUserName(L"alice-1", true);

  struct Seen {
    std::wstring password;
    bool finish;
  };
  std::vector<Seen> seen;
  std::vector<std::wstring> messages;
  std::wstring cutName;
  bool savedAfterAuto = false;
  ModalDriver script;
  script.Then("the page opens with the saved account", [&] {
          HWND page = Page();
          if (!page || !FinishEnabled(page)) return false;
          seen.push_back({ItemText(page, IDC_PASSWORD), FinishEnabled(page)});
          HWND names = GetDlgItem(page, IDC_USER_NAME);
          // The recent names, most recent first.
          if (SendMessageW(names, CB_GETCOUNT, 0, 0) != 2) return true;
          // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a real user would cause
          // is sent by hand on the next line.
          SendMessageW(names, CB_SETCURSEL, 1, 0);  // bob-22
          SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_USER_NAME, CBN_SELCHANGE), reinterpret_cast<LPARAM>(names));
          return true;
        })
      .Then("another name empties the password", [&] {
        HWND page = Page();
        PumpUntil([] { return false; }, 50);  // the posted button state
        seen.push_back({ItemText(page, IDC_PASSWORD), FinishEnabled(page)});
        HWND names = GetDlgItem(page, IDC_USER_NAME);
        SendMessageW(names, CB_SETCURSEL, 0, 0);  // alice-1 again
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_USER_NAME, CBN_SELCHANGE), reinterpret_cast<LPARAM>(names));
        return true;
      })
      .Then("the saved name fills it", [&] {
        HWND page = Page();
        PumpUntil([] { return false; }, 50);
        seen.push_back({ItemText(page, IDC_PASSWORD), FinishEnabled(page)});
        // Ticking automatic sign-in ticks the saved password too.
        CheckDlgButton(page, IDC_SAVE_PASSWORD, BST_UNCHECKED);
        CheckDlgButton(page, IDC_AUTO_SIGN_IN, BST_CHECKED);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_AUTO_SIGN_IN, BN_CLICKED), 0);
        savedAfterAuto = IsDlgButtonChecked(page, IDC_SAVE_PASSWORD) == BST_CHECKED;
        // The suffix alone is cut to nothing and refused as an empty name.
        SetControlText(page, IDC_USER_NAME, L"  .TOVEMO.test ");
        Finish(page);
        return true;
      })
      .Then("refused: empty name", [&] {
        HWND page = Page();
        if (!IsWindowVisible(GetDlgItem(page, IDC_ERROR_LINE))) return false;
        messages.push_back(ItemText(page, IDC_ERROR_LINE));
        SetControlText(page, IDC_USER_NAME, L"al");
        Finish(page);
        return true;
      })
      .Then("refused: short name", [&] {
        HWND page = Page();
        if (!IsWindowVisible(GetDlgItem(page, IDC_ERROR_LINE))) return false;
        messages.push_back(ItemText(page, IDC_ERROR_LINE));
        SetControlText(page, IDC_USER_NAME, L" Alice-1.tovemo.TEST");
        SetControlText(page, IDC_PASSWORD, L" abc");  // blanks count: still 4 characters
        Finish(page);
        return true;
      })
      .Then("refused: short password", [&] {
        HWND page = Page();
        if (!IsWindowVisible(GetDlgItem(page, IDC_ERROR_LINE))) return false;
        messages.push_back(ItemText(page, IDC_ERROR_LINE));
        // The page writes the cut name back into its field: " Alice-1.tovemo.TEST" becomes
        // "Alice-1", with the suffix matched in any case and the typed capitals kept.
        cutName = ItemText(page, IDC_USER_NAME);
        SetControlText(page, IDC_PASSWORD, L"");
        return true;
      })
      .Then("an empty password disables Finish", [&] {
        HWND page = Page();
        PumpUntil([] { return false; }, 50);
        seen.push_back({ItemText(page, IDC_PASSWORD), FinishEnabled(page)});
        Cancel(page);
        return true;
      });
  tovemo::RunSignInSheet(m_host, nullptr, -1);
  ASSERT_TRUE(script.Finished()) << script.Failure();

  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].password, L"alice-pass");
  EXPECT_TRUE(seen[0].finish);
  EXPECT_EQ(seen[1].password, L"");
  EXPECT_FALSE(seen[1].finish);
  EXPECT_EQ(seen[2].password, L"alice-pass");
  EXPECT_TRUE(seen[2].finish);
  EXPECT_FALSE(seen[3].finish);
  EXPECT_TRUE(savedAfterAuto);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], winkit::LoadResourceString(IDS_ENTER_USER_NAME));
  EXPECT_EQ(messages[1], tovemo::FormatResource(IDS_USER_NAME_TOO_SHORT, 5L));
  EXPECT_EQ(messages[2], tovemo::FormatResource(IDS_PASSWORD_TOO_SHORT, 5L));
  EXPECT_EQ(cutName, L"Alice-1");
  // Cancel wrote nothing.
  EXPECT_EQ(m_host.IniValue(L"network", L"username"), L"<none>");
  EXPECT_EQ(StateOf(m_host.m_node.Get()), _NodeState_Offline);
}

TEST_F(SignInTest, NameCheckRemembersTheTakenNameAndFormRules) {
  ASSERT_EQ(SignUpDirectly(L"tester-34", L"secret-34"), _NodeOperation_Success);
  // Starts the count afresh, so that the lists copied below hold nothing but the busy messages of
  // the name checks.
  m_busy.events.clear();
  std::vector<std::wstring> errors;
  std::vector<int> busyAfterFirst, busyAfterSecond;
  ModalDriver script;
  script.Then("the page", [&] {
          HWND page = Page();
          if (!page) return false;
          PostClick(page, IDC_SIGN_UP);
          return true;
        })
      .Then("check a taken name", [&] {
        HWND form = FindDialogWith(IDC_CHECK_NAME);
        if (!form) return false;
        SetControlText(form, IDC_USER_NAME, L"TESTER-34");
        PostClick(form, IDC_CHECK_NAME);
        return true;
      })
      .Then("taken", [&] {
        HWND form = FindDialogWith(IDC_CHECK_NAME);
        // Waits for the end message as well as the error line; a copy taken between the two could
        // hold just the opening 0.
        if (!Visible(form, IDC_ERROR_LINE) || m_busy.events.size() < 2) return false;
        errors.push_back(ItemText(form, IDC_ERROR_LINE));
        busyAfterFirst = m_busy.events;
        // The same name in another case is refused here, without asking.
        SetControlText(form, IDC_USER_NAME, L"tester-34");
        // The line stays visible from the first refusal, so visibility proves nothing now.
        // Emptying it makes any text found by the next step a new message; the later steps do the
        // same.
        SetControlText(form, IDC_ERROR_LINE, L"");
        PostClick(form, IDC_CHECK_NAME);
        return true;
      })
      .Then("refused locally", [&] {
        HWND form = FindDialogWith(IDC_CHECK_NAME);
        if (ItemText(form, IDC_ERROR_LINE).empty()) return false;
        errors.push_back(ItemText(form, IDC_ERROR_LINE));
        busyAfterSecond = m_busy.events;
        // Form rules: the second password differs.
        SetControlText(form, IDC_USER_NAME, L"tester-35");
        SetControlText(form, IDC_PASSWORD, L"secret-35");
        SetControlText(form, IDC_PASSWORD_AGAIN, L"secret-53");
        SetControlText(form, IDC_ERROR_LINE, L"");
        PostClick(form, IDC_SIGN_UP_SEND);
        return true;
      })
      .Then("passwords differ", [&] {
        HWND form = FindDialogWith(IDC_CHECK_NAME);
        if (ItemText(form, IDC_ERROR_LINE).empty()) return false;
        errors.push_back(ItemText(form, IDC_ERROR_LINE));
        SetControlText(form, IDC_PASSWORD_AGAIN, L"secret-35");
        // The dot right after the @ makes the address invalid. The repeated address is still
        // empty, so the expected message also shows that validity is judged before the two are
        // compared.
        SetControlText(form, IDC_EMAIL, L"tester35@.example.org");
        SetControlText(form, IDC_ERROR_LINE, L"");
        PostClick(form, IDC_SIGN_UP_SEND);
        return true;
      })
      .Then("address refused", [&] {
        HWND form = FindDialogWith(IDC_CHECK_NAME);
        if (ItemText(form, IDC_ERROR_LINE).empty()) return false;
        errors.push_back(ItemText(form, IDC_ERROR_LINE));
        PostClick(form, IDCANCEL);
        return true;
      })
      .Then("back on the page", [&] {
        HWND page = Page();
        if (!page || FindDialogWith(IDC_CHECK_NAME)) return false;
        Cancel(page);
        return true;
      });
  tovemo::RunSignInSheet(m_host, nullptr, -1);
  ASSERT_TRUE(script.Finished()) << script.Failure();
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0], tovemo::FormatResource(IDS_OPERATION_NAME_TAKEN, std::wstring(L"TESTER-34")));
  EXPECT_EQ(errors[1], tovemo::FormatResource(IDS_OPERATION_NAME_TAKEN, std::wstring(L"tester-34")));
  EXPECT_EQ(errors[2], winkit::LoadResourceString(IDS_PASSWORDS_DIFFER));
  EXPECT_EQ(errors[3], winkit::LoadResourceString(IDS_EMAIL_INVALID));
  EXPECT_EQ(busyAfterFirst, (std::vector<int>{0, 1}));
  EXPECT_EQ(busyAfterSecond, busyAfterFirst);
  // Nothing was counted: the dialog was cancelled.
  tovemo::SignUpQuota quota;
  ASSERT_TRUE(tovemo::LoadSignUpQuota(&m_host.m_repository, tovemo::TodayNumber(), quota));
  // The count stays 0 although tester-34 was signed up at the start: that went straight through
  // the node, and only sign-ups made in the dialog are counted.
  EXPECT_EQ(quota.count, 0u);
}

TEST_F(SignInTest, ExhaustedQuotaRefusesTheSignUpDialog) {
  tovemo::SignUpQuota full;
  full.day = tovemo::TodayNumber();
  full.count = 12;
  // Written after SetUp has refreshed the quota and before the sheet opens, so the dialog meets a
  // day with 12 sign-ups without the test having to make them.
  ASSERT_TRUE(tovemo::StoreSignUpQuota(&m_host.m_repository, full));
  std::wstring boxText;
  bool formSeen = false;
  ModalDriver script;
  script.Then("the page", [&] {
          HWND page = Page();
          if (!page) return false;
          PostClick(page, IDC_SIGN_UP);
          return true;
        })
      .Then("the quota message", [&] {
        // Looked at on each try and kept once true, so a form that shows only briefly before the
        // message box is still noticed.
        formSeen = formSeen || FindDialogWith(IDC_CHECK_NAME) != nullptr;
        HWND box = FindMessageBox(&boxText);
        if (!box) return false;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
      })
      .Then("close", [&] {
        HWND page = Page();
        if (!page || FindMessageBox()) return false;
        Cancel(page);
        return true;
      });
  tovemo::RunSignInSheet(m_host, nullptr, -1);
  ASSERT_TRUE(script.Finished()) << script.Failure();
  EXPECT_EQ(boxText, winkit::LoadResourceString(IDS_SIGN_UP_QUOTA));
  EXPECT_FALSE(formSeen);
}

}  // namespace
