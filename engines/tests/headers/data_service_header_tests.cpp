// The data module's interface: the header stands alone, its methods sit in
// the slots the start-up job and the start-up choice dialog call.
#include "db/data_service.h"

#include <gtest/gtest.h>

#include "id_text.h"
#include "slot_of.h"

namespace {

using namespace db;

TEST(DataServiceHeader, Slots) {
  EXPECT_EQ(Consecutive(3, 11),
            SlotsOf(&IDataService::Initialize, &IDataService::GetDatabaseFile, &IDataService::GetState,
                    &IDataService::GetStateDetail, &IDataService::GetAvailableActions,
                    &IDataService::GetOptionAvailable, &IDataService::GetAction, &IDataService::SetAction,
                    &IDataService::GetOption, &IDataService::SetOption, &IDataService::Start));
}

TEST(DataServiceHeader, IdsCallersUse) {
  EXPECT_EQ(IdText(IDataService::kIID), "{377720F4-E383-4494-A210-9A38FFA6F0DD}");
  EXPECT_EQ(IdText(kDataServiceCid), "{624C1EFF-E19B-4577-917A-B77794F1B2A1}");
}

}  // namespace
