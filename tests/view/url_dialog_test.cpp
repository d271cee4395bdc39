// The URL dialog's "Hilfe": the button, and the help request F1 sends,
// open the help of following hypertext links; the dialog stays open and
// ends only with "Schließen".
#include <gtest/gtest.h>

#include <functional>

#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/shell_program_support.h"
#include "view/jump_history.h"

namespace {

constexpr int kHelpButton = 9119;
constexpr LONG_PTR kLinkHelpContext = 5402;

class UrlDialogTest : public shelltest::ProgramSession {};

// Both ways of asking run through the same steps with a fresh dialog per round, and SCOPED_TRACE
// names the failing round.
TEST_F(UrlDialogTest, HilfeAndF1OpenTheHelpOfHypertextLinks) {
  ASSERT_EQ(Start(), 1);
  ASSERT_NE(HelpFilePath[0], 0);
  struct Case {
    const char* name;
    std::function<void(HWND)> ask;
  } cases[] = {
      {"button", [](HWND d) { SendMessage(d, WM_COMMAND, kHelpButton, 0); }},
      {"F1", [](HWND d) { SendMessage(d, UM_HELP, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests recorded in the round before would otherwise break the check for exactly one record
    // below.
    platform::testing::ClearWinHelpRecords();
    HWND open{};
    bool stillOpen = false;
    // The steps are set up before ShowUrlDialog opens the dialog. The second step looks at the
    // window after the request but before IDCANCEL, which is what shows that asking for help did
    // not close it.
    dialogs_.On("ID_V_URL")
        .Do([&](HWND d) {
          open = d;
          c.ask(d);
        })
        .Do([&](HWND d) { stillOpen = IsWindow(d) != FALSE; })
        .Press(IDCANCEL);
    ShowUrlDialog(FrameWindow, "http://example.org/hilfe");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialogs_.Last("ID_V_URL").result, 0);
    ASSERT_EQ(platform::testing::WinHelpRecords().size(), 1u);
    const auto& help = platform::testing::WinHelpRecords()[0];
    EXPECT_EQ(help.command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(help.data, kLinkHelpContext);
    EXPECT_EQ(help.file, HelpFilePath);
    // The request must name the dialog itself as its window, not the frame that was passed to
    // ShowUrlDialog.
    EXPECT_EQ(help.hwnd, open);
  }
}

}  // namespace
