// The frame's rules without a window: command states by node state and by
// the navigator's selection, the album wizard's category, the hot key and
// the tray's rows and art by size, the rename's two calls and what the
// frame does when a sign-in ends.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "frame_rules.h"
#include "hot_key.h"
#include "main_frame_window.h"
#include "rename_resource.h"
#include "sign_in_flow.h"
#include "skinpak/account_ids.h"
#include "skinpak/frame_ids.h"
#include "tray_icon.h"
#include "winkit/dpi.h"

namespace {

const UINT kNodeCommands[] = {ID_NET_OPEN_PAGE, ID_NET_COPY_ADDRESS, ID_NET_SIGN_OUT,
                              ID_NET_CHANGE_PASSWORD, ID_NET_SIGN_IN_SHEET, ID_NET_CANCEL_SIGN_IN};

winkit::UpdateUi MakeMap() {
  static const winkit::UpdateUi::Entry entries[] = {
      {ID_NET_OPEN_PAGE, winkit::UpdateUi::kMenu},       {ID_NET_COPY_ADDRESS, winkit::UpdateUi::kMenu},
      {ID_NET_SIGN_OUT, winkit::UpdateUi::kMenu},        {ID_NET_CHANGE_PASSWORD, winkit::UpdateUi::kMenu},
      {ID_NET_SIGN_IN_SHEET, winkit::UpdateUi::kMenu},   {ID_NET_CANCEL_SIGN_IN, winkit::UpdateUi::kMenu},
      {ID_RENAME_SELECTION, winkit::UpdateUi::kMenu},    {ID_DELETE_SELECTION, winkit::UpdateUi::kMenu},
      {ID_EXPAND_ALL, winkit::UpdateUi::kMenu},          {ID_COLLAPSE_ALL, winkit::UpdateUi::kMenu},
  };
  return winkit::UpdateUi(entries, sizeof entries / sizeof entries[0]);
}

TEST(FrameRules, NodeCommandsFollowTheNodeState) {
  struct Case {
    bool known;
    long state;
    const char* enabled;  // one flag per kNodeCommands entry
  };
  const Case cases[] = {
      {true, 0, "000010"},   // Offline: sign in only
      {true, 1, "111100"},   // Online: page, copy, sign out, password
      {true, 2, "000001"},   // SignIn: cancel only
      {true, 3, "000000"},   // SignInStatus
      {true, 4, "000000"},   // CancelSignIn
      {true, 5, "000000"},   // SignOut
      {true, 6, "111000"},   // Reconnect: page, copy, sign out
      {true, 7, "000000"},   // Cleanup
      {false, 1, "000000"},  // no node, or State failed
  };
  for (const Case& c : cases) {
    winkit::UpdateUi map = MakeMap();
    tovemo::ApplyNodeCommandStates(map, c.known, c.state);
    std::string got;
    for (UINT id : kNodeCommands) got += map.IsEnabled(id) ? '1' : '0';
    EXPECT_EQ(got, c.enabled) << "state " << c.state << (c.known ? "" : " unknown");
  }
}

TEST(FrameRules, RenameAndDeleteFollowTheSelection) {
  struct Case {
    long selection;
    int64_t categoryId;
    bool rename, remove;
  };
  const Case cases[] = {
      {2, -1, true, true},    // an album
      {1, 5, true, true},     // a user category
      {1, 0, true, false},    // the main category
      {1, -1, true, false},   // a category whose id could not be read
      {0, 5, false, false},   // nothing selected
  };
  for (const Case& c : cases) {
    winkit::UpdateUi map = MakeMap();
    tovemo::ApplySelectionCommandStates(map, c.selection, c.categoryId);
    EXPECT_EQ(map.IsEnabled(ID_RENAME_SELECTION), c.rename) << c.selection << "/" << c.categoryId;
    EXPECT_EQ(map.IsEnabled(ID_DELETE_SELECTION), c.remove) << c.selection << "/" << c.categoryId;
  }
  const long flags[][3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}};
  for (const auto& f : flags) {
    winkit::UpdateUi map = MakeMap();
    tovemo::ApplyExpandCommandStates(map, f[0]);
    EXPECT_EQ(map.IsEnabled(ID_EXPAND_ALL), f[1] != 0) << f[0];
    EXPECT_EQ(map.IsEnabled(ID_COLLAPSE_ALL), f[2] != 0) << f[0];
  }
}

TEST(FrameRules, AlbumWizardCategoryPrefersTheNotificationThenTheSelection) {
  EXPECT_EQ(tovemo::AlbumWizardCategory(7, true, 3, true, 4), 7);
  EXPECT_EQ(tovemo::AlbumWizardCategory(-1, true, 3, true, 4), 3);
  EXPECT_EQ(tovemo::AlbumWizardCategory(-1, true, -1, true, 4), 4);
  EXPECT_EQ(tovemo::AlbumWizardCategory(-1, false, 3, true, 4), 4);
  EXPECT_EQ(tovemo::AlbumWizardCategory(-1, false, 3, false, 4), -1);
  EXPECT_EQ(tovemo::AlbumWizardCategory(0, false, -1, false, -1), 0);
}

TEST(FrameRules, HotKeySettingBecomesModifiersWithoutTheExtendedFlag) {
  struct Case {
    uint32_t setting;
    bool registers;
    UINT modifiers, key;
  };
  const Case cases[] = {
      {0, false, 0, 0},
      {(HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'T', true, MOD_CONTROL | MOD_ALT, 'T'},
      {HOTKEYF_SHIFT << 8 | VK_F9, true, MOD_SHIFT, VK_F9},
      // Ctrl+Right arrow: the arrow is an extended key, not the Windows key.
      {(HOTKEYF_CONTROL | HOTKEYF_EXT) << 8 | VK_RIGHT, true, MOD_CONTROL, VK_RIGHT},
      {HOTKEYF_EXT << 8 | VK_HOME, true, 0, VK_HOME},
      {HOTKEYF_CONTROL << 8, false, MOD_CONTROL, 0},  // flags without a key
  };
  for (const Case& c : cases) {
    tovemo::HotKeyCombination combination;
    EXPECT_EQ(tovemo::HotKeyFromSetting(c.setting, combination), c.registers) << std::hex << c.setting;
    EXPECT_EQ(combination.modifiers, c.modifiers) << std::hex << c.setting;
    EXPECT_EQ(combination.virtualKey, c.key) << std::hex << c.setting;
  }
}

// What the frame does when a sign-in ends: the tip after a success when
// offered, the sheet for a user name refused (even with a retry to come) and
// for a refusal past the attempt limits with none, otherwise the status's
// message unless a retry is to come or the status has none.
TEST(FrameRules, SignInReactionFollowsTheStatusAndThePendingRetry) {
  using R = tovemo::SignInReaction;
  struct Case {
    long status;
    R noRetry, retryPending;
  };
  const Case cases[] = {
      {-1, R::kNothing, R::kNothing},  // a code no list knows
      {1, R::kNothing, R::kNothing},   // cancelled
      {2, R::kStatusMessage, R::kNothing},
      {3, R::kStatusMessage, R::kNothing},
      {4, R::kSignInSheet, R::kSignInSheet},
      {5, R::kStatusMessage, R::kNothing},
      {6, R::kStatusMessage, R::kNothing},
      {7, R::kSignInSheet, R::kNothing},
      {99, R::kStatusMessage, R::kNothing},
      {42, R::kNothing, R::kNothing},
  };
  for (const Case& c : cases) {
    for (bool tip : {false, true}) {
      EXPECT_EQ(tovemo::ReactionToSignIn(c.status, false, tip), c.noRetry) << c.status << " tip " << tip;
      EXPECT_EQ(tovemo::ReactionToSignIn(c.status, true, tip), c.retryPending) << c.status << " tip " << tip;
    }
  }
  for (bool retry : {false, true}) {
    EXPECT_EQ(tovemo::ReactionToSignIn(0, retry, true), R::kWebAddressTip);
    EXPECT_EQ(tovemo::ReactionToSignIn(0, retry, false), R::kNothing);
  }
}

TEST(FrameRules, TrayRowsPerNodeState) {
  struct Case {
    long state;
    tovemo::TrayState::Icon icon;
    UINT tip;
    bool user;
  };
  const Case cases[] = {
      {0, tovemo::TrayState::kOffline, IDS_TRAY_OFFLINE, false},
      {1, tovemo::TrayState::kOnline, IDS_TRAY_ONLINE, true},
      {2, tovemo::TrayState::kAnimate, IDS_TRAY_SIGNING_IN, false},
      {3, tovemo::TrayState::kAnimate, IDS_TRAY_SIGNING_IN, false},
      {4, tovemo::TrayState::kAnimate, IDS_TRAY_CANCELLING, false},
      {5, tovemo::TrayState::kOnline, IDS_TRAY_SIGNING_OUT, false},
      {6, tovemo::TrayState::kAnimate, IDS_TRAY_RECONNECTING, false},
      {7, tovemo::TrayState::kOffline, IDS_TRAY_CLOSING, false},
  };
  for (const Case& c : cases) {
    tovemo::TrayState row{};
    ASSERT_TRUE(tovemo::TrayStateFor(c.state, row)) << c.state;
    EXPECT_EQ(row.icon, c.icon) << c.state;
    EXPECT_EQ(row.tipId, c.tip) << c.state;
    EXPECT_EQ(row.withUserName, c.user) << c.state;
  }
  tovemo::TrayState untouched{tovemo::TrayState::kOnline, 1, true};
  EXPECT_FALSE(tovemo::TrayStateFor(8, untouched));
  EXPECT_FALSE(tovemo::TrayStateFor(-1, untouched));
  EXPECT_EQ(untouched.tipId, 1u);
}

// The system's small-icon size at each DPI (16 scaled, as the system gives
// it to a DPI-aware program) finds art drawn at that size; between and
// beyond the drawn sizes the next larger drawing is scaled down, 32 above.
TEST(FrameRules, TrayArtIsTheDrawingOfTheAskedSizeOrTheNextLarger) {
  struct Case {
    int size;
    int drawn;
    UINT strip;
  };
  const Case cases[] = {
      {winkit::ScaleToDpi(16, 96), 16, IDB_TRAY_ANIMATION},
      {winkit::ScaleToDpi(16, 120), 20, IDB_TRAY_ANIMATION_20},
      {winkit::ScaleToDpi(16, 144), 24, IDB_TRAY_ANIMATION_24},
      {winkit::ScaleToDpi(16, 192), 32, IDB_TRAY_ANIMATION_32},
      {winkit::ScaleToDpi(16, 168), 32, IDB_TRAY_ANIMATION_32},  // 28 at 175 %
      {18, 20, IDB_TRAY_ANIMATION_20},
      {21, 24, IDB_TRAY_ANIMATION_24},
      {12, 16, IDB_TRAY_ANIMATION},
      {48, 32, IDB_TRAY_ANIMATION_32},
  };
  for (const Case& c : cases) {
    const tovemo::TrayArt art = tovemo::TrayArtFor(c.size);
    EXPECT_EQ(art.drawnSize, c.drawn) << c.size;
    EXPECT_EQ(art.bitmapId, c.strip) << c.size;
  }
}

// A resource whose setter and commit answer what the test says and record
// what they were given.
class ScriptedResource final : public repos::IResource {
 public:
  qvresult setResult = KEL_OK;
  qvresult commitResult = KEL_OK;
  std::vector<std::string> calls;

  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    if (out) *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD GetId(int64* id) override {
    *id = 1;
    return KEL_OK;
  }
  KEL_METHOD GetRevision(int32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetName(qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD SetName(const qvStringContainer* name) override {
    calls.push_back("set " + std::string(name && name->m_data ? name->m_data : "", name ? name->m_length : 0));
    return setResult;
  }
  KEL_METHOD GetBrief(qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD SetBrief(const qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetShortBrief(qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Exists(int32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD IsDirty(int32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Update() override { return KEL_E_NOTIMPL; }
  KEL_METHOD Commit() override {
    calls.push_back("commit");
    return commitResult;
  }
  KEL_METHOD Duplicate(repos::IResource**) override { return KEL_E_NOTIMPL; }
};

TEST(FrameRules, RenameFailsOnAFailureCodeOfTheSetterOrTheCommit) {
  struct Case {
    qvresult set, commit;
    bool renamed;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {KEL_OK, KEL_OK, true, {"set Herbst \xC3\xA9t\xC3\xA9", "commit"}},
      {KEL_E_INVALIDARG, KEL_OK, false, {"set Herbst \xC3\xA9t\xC3\xA9"}},
      {KEL_OK, KEL_E_FAIL, false, {"set Herbst \xC3\xA9t\xC3\xA9", "commit"}},
  };
  for (const Case& c : cases) {
    ScriptedResource resource;
    resource.setResult = c.set;
    resource.commitResult = c.commit;
    EXPECT_EQ(tovemo::RenameResource(&resource, L"Herbst \u00E9t\u00E9"), c.renamed);
    EXPECT_EQ(resource.calls, c.calls);
  }
  EXPECT_FALSE(tovemo::RenameResource(nullptr, L"x"));
}

}  // namespace

TEST(FrameRules, TheFramesSizesScaleWithTheDpiAndTheOpeningSizeStaysInTheWorkArea) {
  struct Case {
    int dpi;
    RECT workArea;
    SIZE minimum;
    RECT initial;
  };
  const Case cases[] = {
      {96, {0, 0, 1920, 1160}, {640, 400}, {510, 260, 1410, 900}},
      {120, {0, 0, 1920, 1160}, {800, 500}, {397, 180, 1522, 980}},
      {144, {0, 0, 1920, 1160}, {960, 600}, {285, 100, 1635, 1060}},
      {192, {0, 0, 1920, 1160}, {1280, 800}, {60, 0, 1860, 1160}},  // cut to the work area's height
      {144, {100, 40, 1380, 1024}, {960, 600}, {100, 52, 1380, 1012}},  // and width, in a work area off the origin
  };
  for (const Case& c : cases) {
    tovemo::FrameSizes sizes = tovemo::MainFrameSizes(c.dpi, c.workArea);
    EXPECT_EQ(sizes.minimum.cx, c.minimum.cx) << c.dpi;
    EXPECT_EQ(sizes.minimum.cy, c.minimum.cy) << c.dpi;
    EXPECT_EQ(sizes.initial.left, c.initial.left) << c.dpi;
    EXPECT_EQ(sizes.initial.top, c.initial.top) << c.dpi;
    EXPECT_EQ(sizes.initial.right, c.initial.right) << c.dpi;
    EXPECT_EQ(sizes.initial.bottom, c.initial.bottom) << c.dpi;
  }
}
