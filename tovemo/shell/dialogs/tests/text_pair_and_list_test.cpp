// The password-and-hint dialog and the category list dialog, driven as a
// user drives them.
#include <windows.h>
#include <commctrl.h>

#include "dialog_fixture.h"
#include "repository_list_dialog.h"
#include "skinpak/resource_ids.h"
#include "text_pair_dialog.h"

namespace {

using TextPairTest = DialogTest;

// The dialog runs modally inside Run, so the script is built first and its steps gather into
// captured locals what the checks after Run compare. A password of 129 characters makes the first
// OK fail, which leaves the dialog open with the focus on that field. The second OK goes through
// with an empty password and a 512-character hint, and both must come back unshortened.
TEST_F(TextPairTest, PresetTextsShowAndAnOverlongPasswordKeepsTheDialogWithTheFocusOnIt) {
  tovemo::TextPairDialog dialog;
  dialog.SetFirstText(L"first secret");
  dialog.SetSecondText(L"the usual");
  HWND window = nullptr;
  std::wstring shownFirst, shownSecond;
  bool stayedOpen = false;
  int focused = 0;
  ModalDriver script(ModalDriver::kStepsNest);
  script
      .Then([&] {
        window = TopWindow();
        return window && GetDlgItem(window, IDC_HINT);
      })
      .Do([&] {
        Screenshot(window, L"text_pair");
        shownFirst = ItemText(window, IDC_PASSWORD);
        shownSecond = ItemText(window, IDC_HINT);
        Type(window, IDC_PASSWORD, std::wstring(129, L'x').c_str());
        Click(window, IDOK);
        // IsWindow comes first because an OK that was wrongly accepted would have destroyed the
        // dialog. The state and the focus are read before the texts are replaced, since the second
        // OK closes the window.
        stayedOpen = IsWindow(window) && IsWindowVisible(window);
        focused = GetDlgCtrlID(GetFocus());
        // An empty password is a valid answer.
        Type(window, IDC_PASSWORD, L"");
        Type(window, IDC_HINT, std::wstring(512, L'h').c_str());
        Click(window, IDOK);
      });
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(shownFirst, L"first secret");
  EXPECT_EQ(shownSecond, L"the usual");
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(focused, IDC_PASSWORD);
  EXPECT_EQ(dialog.FirstText(), L"");
  EXPECT_EQ(dialog.SecondText(), std::wstring(512, L'h'));
}

// The hint is edited before Cancel, so SecondText() still answering "hint" shows that a cancelled
// dialog does not copy its fields back.
TEST_F(TextPairTest, CancelKeepsThePresetTexts) {
  tovemo::TextPairDialog dialog;
  dialog.SetSecondText(L"hint");
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then([&] {
    HWND window = TopWindow();
    // False means the dialog or its controls are not there yet, and the step is tried again at a
    // later tick.
    if (!window || !GetDlgItem(window, IDC_HINT)) return false;
    Type(window, IDC_HINT, L"changed");
    Click(window, IDCANCEL);
    return true;
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  EXPECT_EQ(dialog.SecondText(), L"hint");
}

class RepositoryListTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // There is one category for each access kind, created in alphabetical order, which is also the
    // order the list is expected to show below its main row. A row number therefore names a
    // member: 1 is m_ask, 2 is m_family, 3 is m_friends and 4 is m_mine.
    m_ask = enginetest::IdOf(MakeCategory("Ask first", repos::kAuthorizeRequest).Get());
    m_family = enginetest::IdOf(MakeCategory("Family", repos::kAuthorizePassword, "secret").Get());
    m_friends = enginetest::IdOf(MakeCategory("Friends").Get());
    m_mine = enginetest::IdOf(MakeCategory("Only mine", repos::kAuthorizePrivate).Get());
  }

  // A copy of what one list row shows, taken while the dialog lives, because the window is gone by
  // the time the checks run.
  struct Row {
    std::wstring text;
    int image;
    bool selected;
  };
  static std::vector<Row> Rows(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_CATEGORY_LIST);
    std::vector<Row> rows;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
      wchar_t text[128] = {};
      LVITEMW item = {};
      item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
      item.iItem = i;
      item.pszText = text;
      // The size includes the terminator, so a text longer than 127 characters would be cut.
      item.cchTextMax = 128;
      // The list view reports only the state bits named in this mask; with a mask of zero each row
      // would read as unselected.
      item.stateMask = LVIS_SELECTED;
      ListView_GetItem(list, &item);
      rows.push_back({text, item.iImage, (item.state & LVIS_SELECTED) != 0});
    }
    return rows;
  }
  // Hands the dialog the notification a list view sends its parent on a double click, without a
  // mouse. It is sent, not posted, so the handler has run when this returns. Nothing here selects
  // the row in the list, so the dialog learns the row from iItem.
  static void DoubleClick(HWND dialog, int index) {
    NMITEMACTIVATE activate = {};
    activate.hdr.hwndFrom = GetDlgItem(dialog, IDC_CATEGORY_LIST);
    activate.hdr.idFrom = IDC_CATEGORY_LIST;
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = index;
    SendMessageW(dialog, WM_NOTIFY, IDC_CATEGORY_LIST, reinterpret_cast<LPARAM>(&activate));
  }

  int64 m_ask = -1, m_family = -1, m_friends = -1, m_mine = -1;
};

// Answers null while some other window, such as a message box, is on top, so that a step can
// simply return false and wait for the list dialog.
HWND ListDialog() {
  HWND window = TopWindow();
  return window && GetDlgItem(window, IDC_CATEGORY_LIST) ? window : nullptr;
}

TEST_F(RepositoryListTest, ListsTheMainCategoryFirstWithAccessIconsAndChoosesThePreselectedOne) {
  tovemo::RepositoryListDialog dialog(m_host, m_friends);
  std::vector<Row> rows;
  bool okEnabled = false;
  int mainText = 0;
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then([&] {
    HWND window = ListDialog();
    if (!window) return false;
    Screenshot(window, L"repository_list");
    rows = Rows(window);
    okEnabled = Enabled(window, IDOK);
    // The step only records; the row count is asserted after Run, so an empty list must not be
    // indexed here. Of the main category's text only the length is kept, as the test asks for no
    // particular name.
    mainText = static_cast<int>(rows.empty() ? 0 : rows[0].text.size());
    // Enter on the list chooses the selection.
    SendMessageW(window, WM_COMMAND, IDOK, 0);
    return true;
  });
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_EQ(dialog.CategoryId(), m_friends);
  // The main category plus the four from SetUp. This has to be an assertion that ends the test,
  // because rows 0 to 4 are indexed below.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_GT(mainText, 0);
  EXPECT_EQ(rows[0].image, 0);  // the main category is public
  struct Expected {
    const wchar_t* text;
    int image;
    bool selected;
  } expected[] = {{L"Ask first", 2, false}, {L"Family", 1, false}, {L"Friends", 0, true}, {L"Only mine", 3, false}};
  // Row 0 is the main category, so expected[i] belongs to row i + 1: i = 2 compares row 3,
  // "Friends", with icon 0 and the selection.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i + 1].text, expected[i].text);
    EXPECT_EQ(rows[i + 1].image, expected[i].image) << i;
    EXPECT_EQ(rows[i + 1].selected, expected[i].selected) << i;
  }
  EXPECT_TRUE(okEnabled);
}

TEST_F(RepositoryListTest, AnUnlistedIdSelectsNothingAndADoubleClickStillChooses) {
  tovemo::RepositoryListDialog dialog(m_host, 987654);
  // Both flags start at the opposite of what is expected, so a step that never ran cannot pass the
  // checks.
  bool anySelected = true, okEnabled = true;
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then([&] {
    HWND window = ListDialog();
    if (!window) return false;
    // Searching from -1 starts before the first row, and the answer is -1 when no row is selected.
    anySelected = ListView_GetNextItem(GetDlgItem(window, IDC_CATEGORY_LIST), -1, LVNI_SELECTED) >= 0;
    okEnabled = Enabled(window, IDOK);
    // Row 3 is "Friends", which is why m_friends is expected although nothing was selected.
    DoubleClick(window, 3);
    return true;
  });
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_FALSE(anySelected);
  EXPECT_FALSE(okEnabled);
  EXPECT_EQ(dialog.CategoryId(), m_friends);
}

TEST_F(RepositoryListTest, OkFollowsTheSelectionAndWithoutOneAnswersMinusOne) {
  tovemo::RepositoryListDialog dialog(m_host, m_family);
  bool okAfterDeselect = true, okAfterSelect = false;
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then([&] {
    HWND window = ListDialog();
    if (!window) return false;
    HWND list = GetDlgItem(window, IDC_CATEGORY_LIST);
    // Item index -1 applies the change to every row; state 0 under the LVIS_SELECTED mask clears
    // the selection.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    okAfterDeselect = Enabled(window, IDOK);
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    okAfterSelect = Enabled(window, IDOK);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    // Sent as a command because a button click has no effect while OK is disabled. The dialog
    // still ends with IDOK, so its result alone does not tell that a category was chosen;
    // CategoryId() is -1 then.
    SendMessageW(window, WM_COMMAND, IDOK, 0);
    return true;
  });
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_FALSE(okAfterDeselect);
  EXPECT_TRUE(okAfterSelect);
  EXPECT_EQ(dialog.CategoryId(), -1);
}

TEST_F(RepositoryListTest, GrowingTheDialogGrowsTheListAndItsColumnAndMovesTheButtons) {
  tovemo::RepositoryListDialog dialog(m_host, m_family);
  RECT listBefore = {}, listAfter = {}, okBefore = {}, okAfter = {};
  int columnWidth = 0, listClient = 0;
  ModalDriver script(ModalDriver::kStepsNest);
  script.Then([&] {
    HWND window = ListDialog();
    if (!window) return false;
    HWND list = GetDlgItem(window, IDC_CATEGORY_LIST);
    GetWindowRect(list, &listBefore);
    GetWindowRect(GetDlgItem(window, IDOK), &okBefore);
    RECT frame = {};
    GetWindowRect(window, &frame);
    // SWP_NOMOVE makes the zero position ignored, so the top left corner stays put and differences
    // between screen rectangles are movements within the dialog. The resize is handled before the
    // call returns, so the new layout can be measured at once.
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + 120, frame.bottom - frame.top + 80,
                 SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(list, &listAfter);
    GetWindowRect(GetDlgItem(window, IDOK), &okAfter);
    RECT client = {};
    GetClientRect(list, &client);
    listClient = client.right;
    columnWidth = ListView_GetColumnWidth(list, 0);
    Screenshot(window, L"repository_list_grown");
    Click(window, IDCANCEL);
    return true;
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  EXPECT_EQ(dialog.CategoryId(), -1);
  // The list takes the whole growth of 120 by 80, while OK keeps its distance to the bottom right
  // corner and moves by the same amounts.
  EXPECT_EQ((listAfter.right - listAfter.left) - (listBefore.right - listBefore.left), 120);
  EXPECT_EQ((listAfter.bottom - listAfter.top) - (listBefore.bottom - listBefore.top), 80);
  EXPECT_EQ(okAfter.left - okBefore.left, 120);
  EXPECT_EQ(okAfter.top - okBefore.top, 80);
  // The single column must fill the client width exactly, leaving neither a gap nor a need to
  // scroll sideways.
  EXPECT_EQ(columnWidth, listClient);
}

TEST_F(RepositoryListTest, WithoutARepositoryTheFailureIsShownAndTheListStaysEmpty) {
  // The repository is taken away before the dialog is built. The script expects the message box
  // first and only then the list dialog, both within the same Run.
  m_host.SetRepository(nullptr);
  tovemo::RepositoryListDialog dialog(m_host, m_family);
  std::wstring message;
  // Starts at -1 so that the 0 expected below can only come from a list that was really counted.
  int rows = -1;
  bool okEnabled = true;
  ModalDriver script(ModalDriver::kStepsNest);
  script
      .Then([&] {
        HWND box = TopWindow();
        if (!IsMessageBox(box)) return false;
        message = MessageBoxText(box);
        // Posted, so the step returns before the box handles its OK and closes.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
      })
      .Then([&] {
        HWND window = ListDialog();
        if (!window) return false;
        rows = ListView_GetItemCount(GetDlgItem(window, IDC_CATEGORY_LIST));
        okEnabled = Enabled(window, IDOK);
        Click(window, IDCANCEL);
        return true;
      });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  EXPECT_EQ(message, Resource(IDS_CATEGORIES_UNREADABLE));
  EXPECT_EQ(rows, 0);
  EXPECT_FALSE(okEnabled);
}

}  // namespace
