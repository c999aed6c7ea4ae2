// The start-up choice dialog over a data service that records what the
// dialog asks of it; the dialog is driven through its controls from the
// modal loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_test_support.h"
#include "db/data_service.h"
#include "kelhelpers/errors.h"
#include "own_windows.h"
#include "skinpak/resource_ids.h"
#include "startup_choice_dialog.h"
#include "winkit/window.h"
#include "winkit/window_module.h"

namespace {

// The tests set the public fields to choose the answers, and the dialog's SetAction and SetOption
// calls are logged in order. The object lives on the test's stack, so its reference count is only
// counted and never deletes it.
class FakeDataService : public db::IDataService {
 public:
  int32 m_state = db::kStateDamaged;
  std::vector<int32> m_offered = {db::kActionRestoreBackup, db::kActionStartEmpty};
  int32 m_optionWith = db::kActionStartEmpty;  // the action the option is available with
  qvresult m_stateResult = KEL_OK;
  qvresult m_setOptionResult = KEL_OK;
  int32 m_action = db::kActionNone;
  std::vector<int32> m_setActions;
  std::vector<int32> m_setOptions;
  // Starts at 1 for the test's own hold. A count of 1 after the dialog is gone shows that the
  // dialog released what it took.
  LONG m_refs = 1;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    // COM wants the out pointer cleared when an interface is refused, so that the caller is not
    // left with an old value.
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return static_cast<uint32>(InterlockedIncrement(&m_refs)); }
  KEL_METHOD_(uint32) Release() override { return static_cast<uint32>(InterlockedDecrement(&m_refs)); }
  KEL_METHOD Initialize(qvIFile*) override { return KEL_OK; }
  KEL_METHOD GetDatabaseFile(qvIFile**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetState(int32* state) override {
    *state = m_state;
    return m_stateResult;
  }
  KEL_METHOD GetStateDetail(int32* detail) override {
    *detail = db::kDamagedDatabase;
    return KEL_OK;
  }
  // Hands out a copy in memory from KEL_Alloc, not a pointer into the vector. With nothing
  // offered, it succeeds with a count of 0 and a null array, which is one of the tested cases.
  KEL_METHOD GetAvailableActions(uint32* count, int32** actions) override {
    *count = static_cast<uint32>(m_offered.size());
    *actions = nullptr;
    if (m_offered.empty()) return KEL_OK;
    *actions = static_cast<int32*>(KEL_Alloc(static_cast<uint32>(m_offered.size() * sizeof(int32))));
    for (size_t i = 0; i < m_offered.size(); ++i) (*actions)[i] = m_offered[i];
    return KEL_OK;
  }
  // The answer depends on the action set last, so a caller must call SetAction before it asks. At
  // kActionNone the default is 0; after SetAction(kActionStartEmpty) it is 1.
  KEL_METHOD GetOptionAvailable(int32* available) override {
    *available = m_action == m_optionWith ? 1 : 0;
    return KEL_OK;
  }
  KEL_METHOD GetAction(int32* action) override {
    *action = m_action;
    return KEL_OK;
  }
  KEL_METHOD SetAction(int32 action) override {
    m_setActions.push_back(action);
    m_action = action;
    return KEL_OK;
  }
  KEL_METHOD GetOption(int32* option) override {
    *option = 0;
    return KEL_OK;
  }
  // The call is logged even when the answer is a failure.
  KEL_METHOD SetOption(int32 option) override {
    m_setOptions.push_back(option);
    return m_setOptionResult;
  }
  KEL_METHOD Start() override { return KEL_OK; }
};

// BM_CLICK is sent, so the dialog has handled the button's notification by the time this returns
// and the result can be checked on the next line.
void Click(HWND dialog, int id) {
  SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// What the driving function sees, copied out because the controls are gone when Run returns. The
// option flags start as the opposite of what the tests expect, so a drive that never ran fails
// them.
struct Seen {
  std::wstring stateText;
  bool actionEnabled[4] = {};
  bool optionEnabledAtStart = true;
  bool optionEnabledWithAction2 = false;
  bool optionEnabledWithAction1 = true;
};

// Runs the dialog; `drive` acts on it once it is shown.
int RunDialog(FakeDataService& service, const std::function<void(HWND)>& drive) {
  tovemo::StartupChoiceDialog dialog(&service);
  // The ticker must exist before Run, which blocks in the modal loop until the dialog ends. Its
  // step answers false until the dialog's window can be found, and true once `drive` has acted.
  apptest::ThreadTicker ticker(
      [&] {
        HWND window = testwindows::FindOwnDialog();
        if (!window) return false;
        drive(window);
        return true;
      },
      10000);
  // An exception from Run passes through here to the test, which the failure test relies on.
  return dialog.Run(nullptr);
}

}  // namespace

TEST(StartupChoice, ShowsTheStateAndEnablesExactlyTheOfferedActions) {
  struct Case {
    int32 state;
    std::vector<int32> offered;
    UINT stateText;
  };
  const Case cases[] = {
      {db::kStateOlder, {db::kActionUpgrade, db::kActionStartEmpty}, 42503},
      {db::kStateDamaged, {db::kActionRestoreBackup, db::kActionStartEmpty}, 42504},
      {db::kStateDamaged, {}, 42504},
      {7, {5, -1, db::kActionStartEmpty}, 0},  // an unknown state has no text; unknown actions are no positions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << ", " << c.offered.size() << " actions");
    FakeDataService service;
    service.m_state = c.state;
    service.m_offered = c.offered;
    Seen seen;
    const int result = RunDialog(service, [&](HWND dialog) {
      seen.stateText = winkit::WindowText(GetDlgItem(dialog, IDC_STARTUP_STATE));
      // The four action buttons have consecutive ids, so action i is the control
      // IDC_STARTUP_ACTION0 + i.
      for (int i = 0; i < 4; ++i) seen.actionEnabled[i] = IsWindowEnabled(GetDlgItem(dialog, IDC_STARTUP_ACTION0 + i));
      seen.optionEnabledAtStart = IsWindowEnabled(GetDlgItem(dialog, IDC_STARTUP_OPTION));
      Click(dialog, IDOK);  // on the first option: quit
    });
    EXPECT_EQ(result, tovemo::StartupChoiceDialog::kChoiceQuit);
    EXPECT_EQ(seen.stateText, c.stateText ? winkit::LoadResourceString(c.stateText) : L"");
    if (c.stateText) {
      // The expected text comes from the same resources as the shown one, so a missing string
      // would otherwise match as empty on both sides.
      EXPECT_FALSE(seen.stateText.empty());
    }
    // Checks both directions: an offered action is enabled and every other one is disabled. In the
    // last case, 5 and -1 equal no i from 0 to 3 and so enable nothing.
    for (int i = 0; i < 4; ++i) {
      bool offered = false;
      for (int32 a : c.offered) offered = offered || a == i;
      EXPECT_EQ(seen.actionEnabled[i], offered) << "action " << i;
    }
    EXPECT_FALSE(seen.optionEnabledAtStart);
    // Opening the dialog and leaving it by the quit choice must not change anything in the
    // service.
    EXPECT_TRUE(service.m_setActions.empty());
    EXPECT_TRUE(service.m_setOptions.empty());
  }
}

TEST(StartupChoice, AnActionWithTheOptionIsHandedToTheService) {
  FakeDataService service;
  Seen seen;
  const int result = RunDialog(service, [&](HWND dialog) {
    // The action without the option is clicked first, to show that the option follows the chosen
    // action and is not enabled by just any click.
    Click(dialog, IDC_STARTUP_ACTION1);
    seen.optionEnabledWithAction1 = IsWindowEnabled(GetDlgItem(dialog, IDC_STARTUP_OPTION));
    Click(dialog, IDC_STARTUP_ACTION2);
    seen.optionEnabledWithAction2 = IsWindowEnabled(GetDlgItem(dialog, IDC_STARTUP_OPTION));
    Click(dialog, IDC_STARTUP_OPTION);
    Click(dialog, IDOK);
  });
  EXPECT_EQ(result, tovemo::StartupChoiceDialog::kChoiceMade);
  EXPECT_FALSE(seen.optionEnabledWithAction1);
  EXPECT_TRUE(seen.optionEnabledWithAction2);
  // Must be an ASSERT, because back() on an empty vector is undefined.
  ASSERT_FALSE(service.m_setActions.empty());
  // Only the last action counts, so the dialog is free to tell the service about each selection on
  // the way there.
  EXPECT_EQ(service.m_setActions.back(), db::kActionStartEmpty);
  EXPECT_EQ(service.m_setOptions, std::vector<int32>{1});
}

TEST(StartupChoice, CancelQuitsWithoutTouchingTheService) {
  FakeDataService service;
  const int result = RunDialog(service, [&](HWND dialog) {
    Click(dialog, IDC_STARTUP_ACTION2);
    // Choosing an action may already reach the service. The log is cleared so that only calls made
    // by the cancel itself are counted.
    service.m_setActions.clear();
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, tovemo::StartupChoiceDialog::kChoiceQuit);
  EXPECT_TRUE(service.m_setActions.empty());
  EXPECT_TRUE(service.m_setOptions.empty());
}

TEST(StartupChoice, AServiceFailureOnOkEndsTheDialogAndIsThrownByTheCaller) {
  FakeDataService service;
  // In this fake, the code can only come from SetOption. The failure therefore happens while OK is
  // handled, and it must surface from Run instead of becoming a choice.
  service.m_setOptionResult = DB_E_ACTION_UNAVAILABLE;
  qvresult thrown = KEL_OK;
  try {
    RunDialog(service, [&](HWND dialog) {
      Click(dialog, IDC_STARTUP_ACTION1);
      Click(dialog, IDOK);
    });
  } catch (const KEL::ComError& error) {
    thrown = error.Code();
  }
  EXPECT_EQ(thrown, DB_E_ACTION_UNAVAILABLE);
}

TEST(StartupChoice, ATemplateThatCannotBeLoadedIsAFailureNotAChoice) {
  FakeDataService service;
  // The test program has no such dialog template, so loading must fail. SetResourceInstance
  // returns the previous module, which is kept to be put back.
  HINSTANCE skinpak = winkit::WindowModule().SetResourceInstance(GetModuleHandleW(nullptr));
  bool threw = false;
  try {
    // The dialog lives inside the try block, so it is destroyed before the reference count is
    // checked.
    tovemo::StartupChoiceDialog dialog(&service);
    dialog.Run(nullptr);
  } catch (const KEL::ComError& error) {
    threw = KEL_FAILED(error.Code());
  }
  // The resource module is shared by the whole process, so later tests would fail to load their
  // resources if this were left out.
  winkit::WindowModule().SetResourceInstance(skinpak);
  EXPECT_TRUE(threw);
  EXPECT_EQ(service.m_refs, 1);  // the dialog's reference is back
}
