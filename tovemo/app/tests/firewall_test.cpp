// The firewall step against the platform's firewall objects. Their state is
// not asserted (the platform's objects may be partial here): only the
// step's lines and its result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firewall.h"
#include "resource_module.h"

namespace {

// Collects the reported lines in order, so a test can check both the wording and which line came
// last; the step's own code comes back through result.
std::vector<std::string> Authorize(const std::wstring& path, const std::wstring& title, HRESULT& result) {
  std::vector<std::string> lines;
  result = tovemo::AuthorizeInFirewall(path, title, [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

// compare limits the length to what text holds, so a text shorter than start simply does not
// match.
bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

}  // namespace

TEST(Firewall, EveryLineIsOneOfTheStepsAndAFailureEndsWithItsCode) {
  std::wstring path;
  ASSERT_TRUE(tovemo::ModulePath(nullptr, path));
  const std::string utf8Path(path.begin(), path.end());  // the test folder is ASCII
  HRESULT result = E_UNEXPECTED;
  const std::vector<std::string> lines = Authorize(path, L"Tovemo", result);
  ASSERT_FALSE(lines.empty());
  const std::string known[] = {
      "CoCreateInstance failed: 0x", "get_LocalPolicy failed: 0x", "get_CurrentProfile failed: 0x",
      "get_AuthorizedApplications failed: 0x", "get_Enabled failed: 0x", "WindowsFirewallAppIsEnabled failed: 0x",
      "put_ProcessImageFileName failed: 0x", "put_Name failed: 0x", "Add failed: 0x",
      "Authorized application " + utf8Path + " is enabled in the firewall.\n",
      "Authorized application " + utf8Path + " is disabled in the firewall.\n",
      "Authorized application " + utf8Path + " is now enabled in the firewall.\n"};
  for (const std::string& line : lines) {
    bool matched = false;
    // Only the beginning is compared, because the failure lines go on with a code that varies.
    for (const std::string& k : known) matched = matched || StartsWith(line, k);
    EXPECT_TRUE(matched) << line;
    EXPECT_EQ(line.back(), '\n');
  }
  if (FAILED(result)) {
    // The text needs 12 characters: 0x, eight digits, the line feed and the terminator.
    char code[16];
    snprintf(code, sizeof(code), "0x%08lx\n", static_cast<unsigned long>(result));
    EXPECT_NE(lines.back().find(code), std::string::npos) << lines.back();
  } else {
    // The text matches both "is enabled" and "is now enabled" but not "is disabled", so a
    // successful step may not end on the disabled line.
    EXPECT_NE(lines.back().find("enabled in the firewall"), std::string::npos) << lines.back();
  }
}

TEST(Firewall, AnEmptyPathOrTitleEndsTheStepBeforeAnythingIsAdded) {
  // Each pair leaves one argument empty. The exact comparison below allows a single line, so a
  // step that went on and reported more would fail the test.
  for (const auto& args : {std::make_pair(std::wstring(), std::wstring(L"Tovemo")),
                           std::make_pair(std::wstring(L"C:\\tovemo.exe"), std::wstring())}) {
    HRESULT result = S_OK;
    const std::vector<std::string> lines = Authorize(args.first, args.second, result);
    EXPECT_EQ(result, E_OUTOFMEMORY);
    EXPECT_EQ(lines, std::vector<std::string>{"SysAllocString failed: 0x8007000e\n"});
  }
}

// A path cut at the buffer's end names another file: it is refused.
TEST(Firewall, ATruncatedProgramPathIsRefused) {
  std::wstring full;
  ASSERT_TRUE(tovemo::ModulePath(nullptr, full));
  EXPECT_GT(full.size(), 4u);
  // Starts out non-empty to show that a refused call clears the string.
  std::wstring cut = L"unchanged";
  EXPECT_FALSE(tovemo::ModulePath(nullptr, cut, static_cast<DWORD>(full.size())));
  EXPECT_TRUE(cut.empty());
  std::wstring exact;
  // The size counts the terminator: a path of 20 characters is refused with a size of 20 and fits
  // with 21.
  EXPECT_TRUE(tovemo::ModulePath(nullptr, exact, static_cast<DWORD>(full.size() + 1)));
  EXPECT_EQ(exact, full);
}
