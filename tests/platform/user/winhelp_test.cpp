// The WinHelp stand-in records every request; without a viewer they fail.
#include "windows.h"

#include <gtest/gtest.h>

namespace {

// Makes five WinHelp requests and reads back what was recorded for each, in call order. The
// records outlive a single call, so the test clears them before it starts and again at the end.
TEST(WinHelp, RecordsEachRequest) {
  platform::testing::ClearWinHelpRecords();
  HWND frame = HWND(WORD(77));
  const char* file = "/opt/noctil/NOCTIL.HLP";
  EXPECT_FALSE(WinHelp(frame, file, HELP_CONTEXT, 3000)) << "no help viewer";
  EXPECT_FALSE(WinHelp(frame, file, HELP_KEY, reinterpret_cast<LONG_PTR>("Tasten")));
  EXPECT_FALSE(WinHelp(frame, file, HELP_PARTIALKEY, reinterpret_cast<LONG_PTR>("")));
  EXPECT_FALSE(WinHelp(frame, "WINHELP.HLP", HELP_INDEX, 0));
  // Quitting is the one request here that succeeds without a viewer.
  EXPECT_TRUE(WinHelp(frame, nullptr, HELP_QUIT, 0));

  const auto& calls = platform::testing::WinHelpRecords();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].hwnd, frame);
  EXPECT_EQ(calls[0].file, file);
  EXPECT_EQ(calls[0].command, HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 3000);
  // For key requests the data argument is a pointer to text, and the record keeps that text in
  // key.
  EXPECT_EQ(calls[1].key, "Tasten");
  EXPECT_EQ(calls[2].command, HELP_PARTIALKEY);
  EXPECT_EQ(calls[2].key, "");
  EXPECT_EQ(calls[3].file, "WINHELP.HLP");
  EXPECT_EQ(calls[4].command, HELP_QUIT);
  EXPECT_EQ(calls[4].file, "");
  platform::testing::ClearWinHelpRecords();
  EXPECT_TRUE(platform::testing::WinHelpRecords().empty());
}

}  // namespace
