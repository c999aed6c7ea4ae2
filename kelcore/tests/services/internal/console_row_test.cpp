// The console service's built-in row: its factory's class info sits in the
// row's cell while the factory lives.
#include <gtest/gtest.h>

#include "components/builtin_components.h"
#include "kelcore.h"
#include "services/console_service.h"

namespace {

TEST(ConsoleServiceRow, TheCellHoldsTheFactorysClassInfoWhileItLives) {
  const qvComponentInfo* row = nullptr;
  // Searching by constructor keeps the test independent of the row's position in the table. If no
  // row matches, row stays null and the assertion after the loop stops the test.
  for (uint32 i = 0; i < kelcore::kBuiltinComponentCount; ++i) {
    if (kelcore::kBuiltinComponents[i].m_constructor == kelcore::ConsoleServiceConstructor)
      row = &kelcore::kBuiltinComponents[i];
  }
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->m_classInfoCell, &kelcore::g_consoleServiceClassInfo);
  EXPECT_EQ(row->m_flags, 3u);
  // Checked before any factory exists, so the later match must come from KEL_NewFactory.
  EXPECT_EQ(kelcore::g_consoleServiceClassInfo, nullptr);

  qvIGenericFactory* factory = nullptr;
  ASSERT_EQ(KEL_NewFactory(&factory, row), KEL_OK);
  qvIClassInfo* info = nullptr;
  ASSERT_EQ(factory->QueryInterface(qvIClassInfo::kIID, reinterpret_cast<void**>(&info)), KEL_OK);
  EXPECT_EQ(kelcore::g_consoleServiceClassInfo, info);
  info->Release();
  // Both references have to go before the cell is expected to be null again.
  factory->Release();
  EXPECT_EQ(kelcore::g_consoleServiceClassInfo, nullptr);
}

}  // namespace
