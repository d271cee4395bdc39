// The DDEML and CTL3D stand-ins: what they answer and what they record.
#include <gtest/gtest.h>

#include "windows.h"

namespace {

// DdeInitialize refuses a null callback, so the tests need one to pass. It answers 0 to whatever
// it is asked.
HDDEDATA NoConversations(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
  return 0;
}

// One DWORD serves as input and output of DdeInitialize. Zero asks for a new instance and receives
// its id, a live id is updated in place, and any other value, such as 4711, is refused. Only the
// first call therefore adds a live instance.
TEST(Ddeml, AClientOnlyInstanceComesAndGoes) {
  platform::dde::testing::ResetDde();
  DWORD instance = 0;
  EXPECT_EQ(DdeInitialize(&instance, NoConversations, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
  EXPECT_NE(instance, 0u);
  EXPECT_EQ(platform::dde::testing::LiveInstanceCount(), 1);
  EXPECT_EQ(DdeInitialize(&instance, NoConversations, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR)
      << "a known instance changes its flags";
  DWORD unknown = 4711;
  EXPECT_EQ(DdeInitialize(&unknown, NoConversations, APPCMD_CLIENTONLY, 0),
            DMLERR_INVALIDPARAMETER);
  DWORD none = 0;
  EXPECT_EQ(DdeInitialize(&none, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_INVALIDPARAMETER);
  EXPECT_TRUE(DdeUninitialize(instance));
  EXPECT_FALSE(DdeUninitialize(instance));
  EXPECT_EQ(platform::dde::testing::LiveInstanceCount(), 0);

  const auto& calls = platform::dde::testing::Calls();
  // Refused calls are logged as well. Entries 0 to 3 are the four DdeInitialize calls and entries
  // 4 and 5 the two DdeUninitialize calls, so entry 2 is the id 4711 and entry 5 the second
  // attempt to end the same instance.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_TRUE(calls[0].initialize);
  EXPECT_EQ(calls[0].instance, instance);
  EXPECT_EQ(calls[0].command, APPCMD_CLIENTONLY);
  EXPECT_EQ(calls[2].result, DMLERR_INVALIDPARAMETER);
  EXPECT_FALSE(calls[4].initialize);
  EXPECT_EQ(calls[4].result, DMLERR_NO_ERROR);
  EXPECT_EQ(calls[5].result, DMLERR_INVALIDPARAMETER);
}

TEST(Ctl3d, EveryCallSucceedsAndIsRecorded) {
  platform::ctl3d::testing::ResetCtl3d();
  // The three handles have different values, so a log entry that stored the wrong argument would
  // show. Ctl3dColorChange takes no handle and is logged with 0.
  HINSTANCE instance(WORD(7));
  HWND dialog(WORD(21)), control(WORD(22));
  EXPECT_TRUE(Ctl3dRegister(instance));
  EXPECT_TRUE(Ctl3dAutoSubclass(instance));
  EXPECT_TRUE(Ctl3dSubclassDlg(dialog, CTL3D_ALL));
  EXPECT_TRUE(Ctl3dSubclassCtl(control));
  EXPECT_TRUE(Ctl3dColorChange());
  EXPECT_TRUE(Ctl3dUnregister(instance));
  const auto& calls = platform::ctl3d::testing::Calls();
  ASSERT_EQ(calls.size(), 6u);
  const char* expected[] = {"Ctl3dRegister",    "Ctl3dAutoSubclass", "Ctl3dSubclassDlg",
                            "Ctl3dSubclassCtl", "Ctl3dColorChange",  "Ctl3dUnregister"};
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].function, expected[i]);
  EXPECT_EQ(calls[0].handle, 7);
  EXPECT_EQ(calls[2].handle, 21);
  EXPECT_EQ(calls[2].types, CTL3D_ALL);
  EXPECT_EQ(calls[3].handle, 22);
  EXPECT_EQ(calls[4].handle, 0);
  platform::ctl3d::testing::ResetCtl3d();
  EXPECT_TRUE(platform::ctl3d::testing::Calls().empty());
}

}  // namespace
