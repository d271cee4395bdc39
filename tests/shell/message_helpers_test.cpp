// The message buffer and the common boxes: each box's caption, text, icon,
// buttons, owner and beep as the message-box recorder sees them, the
// removal of the splash, the bounded message text, the command error and
// the drive retry box.
#include "shell/message_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "search/interpreter.h"
#include "shell/frame.h"
#include "shell/splash.h"
#include "shell_test_support.h"
#include "support/headless_session.h"
#include "support/message_boxes.h"

namespace {

// The helpers work on globals, so the fixture puts these into a known state before each test and
// drops window handles and command pointers after it.
class MessageHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::RegisterTestClass("HelperTestWindow");
    FrameWindow = MakeWindow("Rahmen");
    ClearMessageText();
    UserBreak = 0;
    // Armed is the state in which DriveRetryBox shows its box; a cancel in an earlier test would
    // otherwise silence it here.
    DriveRetryArmed = 1;
    CommandTextPos = nullptr;
    for (BYTE& flag : CommandErrorFlags) flag = 0;
  }
  // CommandTextPos points into arrays local to a test body, so it must not outlive the test.
  void TearDown() override {
    FrameWindow = HWND();
    SplashWindow = HWND();
    ClearMessageText();
    CommandTextPos = nullptr;
  }
  static HWND MakeWindow(LPCSTR title) {
    HWND hwnd = CreateWindow("HelperTestWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                             200, 100, HWND(), HMENU(), platform::ProgramInstance(), nullptr);
    // A fatal ASSERT would need a function returning void, so a failed creation is only recorded
    // and the empty handle is still returned.
    EXPECT_TRUE(hwnd);
    return hwnd;
  }

  support::HeadlessSession session_;
  support::ScriptedMessageBoxes boxes_;
};

struct BoxCase {
  const char* name;
  void (*show)(LPCSTR);
  const char* caption;
  UINT icon;
  bool beep;
};

// The table holds functions returning void; this wrapper makes ShowErrorBox fit and checks its
// return value on the way.
void ShowError(LPCSTR text) {
  EXPECT_EQ(ShowErrorBox(text), 65);
}

const BoxCase kBoxCases[] = {
    {"ShowErrorBox", ShowError, "Fehler", MB_ICONSTOP, false},
    {"BeepAndShowError", BeepAndShowError, "Fehler", MB_ICONSTOP, true},
    {"ShowResultBox", ShowResultBox, "Ergebnis", MB_ICONINFORMATION, false},
};

TEST_F(MessageHelpersTest, ErrorAndResultBoxesHaveTheirCaptionIconOwnerAndBeep) {
  for (const BoxCase& c : kBoxCases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    // Old text is put in first so that the check for an empty MessageText at the end of the loop
    // proves the box cleared it.
    SetMessageText("alter Text");
    c.show("Datei nicht gefunden");
    ASSERT_EQ(boxes_.Count(), 1u);
    const auto& box = boxes_.Last();
    EXPECT_EQ(box.text, "Datei nicht gefunden");
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.icon(), c.icon);
    EXPECT_EQ(box.buttons(), MB_OK);
    EXPECT_EQ(box.owner, FrameWindow);
    EXPECT_EQ(box.beepBefore, c.beep);
    if (c.beep) {
      EXPECT_EQ(box.beepType, 0u);
    }
    EXPECT_STREQ(MessageText, "");
  }
}

TEST_F(MessageHelpersTest, EveryBoxButThePrintfBoxRemovesTheSplashFirst) {
  SplashWindow = MakeWindow("Splash");
  // The box functions reset SplashWindow, so the handle is copied to ask afterwards whether the
  // window itself is gone.
  HWND splash = SplashWindow;
  MessageBoxPrintf("Suchen", "nichts");
  EXPECT_TRUE(IsWindow(splash));
  EXPECT_EQ(SplashWindow, splash);

  // This runs while the box is being answered, which proves that the splash is removed before the
  // box appears and not merely by the time the call returns.
  boxes_.RespondWith([&](const support::MessageBoxRecord&) {
    EXPECT_FALSE(IsWindow(splash));
    return 0;
  });
  ShowErrorBox("Fehlertext");
  EXPECT_FALSE(IsWindow(splash));
  EXPECT_FALSE(SplashWindow);

  // The plus signs turn the lambdas into plain function pointers; without them each has its own
  // type and the braced list could not be deduced.
  for (auto show : {+[] { ShowResultBox("x"); }, +[] { ShowCommDlgError(2); },
                    +[] { DriveRetryBox("C:\\"); }}) {
    SplashWindow = MakeWindow("Splash");
    splash = SplashWindow;
    show();
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_FALSE(SplashWindow);
  }
}

TEST_F(MessageHelpersTest, PrintfBoxFormatsBoundedIntoAnOkBoxOfTheActiveWindow) {
  HWND active = MakeWindow("Aktiv");
  // The printf box belongs to the active window, unlike the other boxes, which belong to
  // FrameWindow. A second window keeps the two apart.
  SetActiveWindow(active);
  EXPECT_EQ(MessageBoxPrintf("Suchen", "%d Treffer in %s", 3, "ADRESSEN.QEL"), IDOK);
  const auto& box = boxes_.Last();
  EXPECT_EQ(box.text, "3 Treffer in ADRESSEN.QEL");
  EXPECT_EQ(box.caption, "Suchen");
  EXPECT_EQ(box.style, MB_OK);
  EXPECT_EQ(box.owner, active);
  EXPECT_FALSE(box.beepBefore);

  // The formatted text is cut at 261 characters: the opening bracket and 260 of the 600 letters
  // remain, and the closing bracket is lost.
  std::string longWord(600, 'W');
  MessageBoxPrintf("Suchen", "<%s>", longWord.c_str());
  EXPECT_EQ(boxes_.Last().text, "<" + std::string(260, 'W'));
}

TEST_F(MessageHelpersTest, MessageTextCopiesAndAppendsAreCutAtItsSize) {
  std::string longText(400, 'a');
  SetMessageText(longText.c_str());
  // One byte of the buffer is kept for the terminating NUL, so at most kMessageTextSize - 1
  // characters fit.
  EXPECT_EQ(std::string(MessageText), std::string(kMessageTextSize - 1, 'a'));
  SetMessageText("Anfang ");
  AppendMessageText("Ende");
  EXPECT_STREQ(MessageText, "Anfang Ende");
  AppendMessageText(longText.c_str());
  EXPECT_EQ(std::string(MessageText).size(), kMessageTextSize - 1);
  EXPECT_EQ(std::string(MessageText).substr(0, 11), "Anfang Ende");
  // Appending to a full buffer changes nothing.
  AppendMessageText("mehr");
  EXPECT_EQ(std::string(MessageText).size(), kMessageTextSize - 1);
}

struct CommDlgCase {
  DWORD code;
  const char* text;  // null: no box and no beep
};

// The codes 12 and 0x3004 lie just past the ends of their groups, 11 and 0x3003, and like 0 they
// must stay silent.
const CommDlgCase kCommDlgCases[] = {
    {0, nullptr},
    {0x3004, nullptr},
    {12, nullptr},
    {0xFFFF, "Erstellung eines Standarddialogs beim Aufruf von DialogBox() fehlgeschlagen."},
    {2,
     "Initialisierung des Standarddialogs nicht m\xF6glich. M\xF6glicherweise\n\r ist zu wenig "
     "Speicher verf\xFCgbar."},
    {11,
     "Keine HOOK FUNCTION an den gemeinsamen Dialog \xFC"
     "bergeben, jedoch wurde ENABLEHOOK\n\r als Flag gesendet"},
    {0x1008, "Kein Standarddrucker angegeben"},
    {0x100B, "Drucker nicht vorhanden"},
    {0x2001, "Schriften nicht verf\xFCgbar"},
    {0x3003,
     "Der f\xFCr den Standarddialog zur Verf\xFCgung gestellte Puffer ist zu klein, um den Text "
     "anzupassen"},
};

TEST_F(MessageHelpersTest, CommonDialogErrorsShowTheirTextWithBeepOrNothing) {
  for (const CommDlgCase& c : kCommDlgCases) {
    SCOPED_TRACE(c.code);
    boxes_.Clear();
    ShowCommDlgError(c.code);
    if (!c.text) {
      EXPECT_EQ(boxes_.Count(), 0u);
      EXPECT_TRUE(boxes_.Beeps().empty());
      continue;
    }
    ASSERT_EQ(boxes_.Count(), 1u);
    const auto& box = boxes_.Last();
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "Noctil");
    EXPECT_EQ(box.style, MB_OK);
    EXPECT_EQ(box.owner, FrameWindow);
    EXPECT_TRUE(box.beepBefore);
    EXPECT_EQ(box.beepType, 0u);
  }
}

TEST_F(MessageHelpersTest, EveryCommonDialogCodeOfTheTableHasItsText) {
  const DWORD codes[] = {0xFFFF, 1,      2,      3,      4,      5,      6,      7,      8,
                         9,      10,     11,     0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006,
                         0x1007, 0x1008, 0x1009, 0x100A, 0x100B, 0x2001, 0x3001, 0x3002, 0x3003};
  // The exact wording is checked only for the codes in kCommDlgCases; here any text longer than
  // ten characters will do.
  for (DWORD code : codes) {
    char text[256];
    ASSERT_NE(CommDlgErrorText(code, text, sizeof text), nullptr) << code;
    EXPECT_GT(std::string(text).size(), 10u) << code;
  }
}

TEST_F(MessageHelpersTest, DriveRetryBoxRetriesUntilCancelledAndThenStaysQuiet) {
  // The two answers are used up in order, one by each of the first two calls.
  boxes_.Answer({IDRETRY, IDCANCEL});
  EXPECT_EQ(DriveRetryBox("C:\\DATEN\\ADRESSEN.QEL"), IDRETRY);
  const auto& box = boxes_.Last();
  EXPECT_EQ(box.text, "Festplattenzugriffsfehler - erneuter Versuch");
  EXPECT_EQ(box.caption, "Noctil");
  EXPECT_EQ(box.icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(box.buttons(), MB_RETRYCANCEL);
  EXPECT_EQ(box.owner, FrameWindow);
  EXPECT_TRUE(box.beepBefore);
  EXPECT_EQ(box.beepType, MB_ICONEXCLAMATION);
  EXPECT_TRUE(DriveRetryArmed);

  // A cancel is reported as 0, not as IDCANCEL, and disarms the box.
  EXPECT_EQ(DriveRetryBox("C:\\DATEN\\ADRESSEN.QEL"), 0);
  EXPECT_FALSE(DriveRetryArmed);
  EXPECT_EQ(boxes_.Count(), 2u);

  // While disarmed, the call returns 0 at once and the count stays at 2. Only setting
  // DriveRetryArmed again brings the box back, and a path without a drive letter gets it too.
  EXPECT_EQ(DriveRetryBox("C:\\DATEN\\ADRESSEN.QEL"), 0);
  EXPECT_EQ(boxes_.Count(), 2u);
  DriveRetryArmed = 1;
  DriveRetryBox("/home/ich/daten.qel");
  EXPECT_EQ(boxes_.Count(), 3u);
}

TEST_F(MessageHelpersTest, CommandErrorShowsTheRestOfTheCommandAndMovesToItsEnd) {
  // Offset 5 is the opening brace. The ESC at 13 protects the brace at 14, so the command ends at
  // the brace at 16. The shown text runs on past that brace and stops at \x1C, before the second
  // line.
  const char command[] =
      "NAME {ZEIGE 5\x1B}x} REST\x1C"
      "ZWEITE ZEILE";
  CommandTextPos = command + 5;
  ShowVicinityCount = 4;
  LPCSTR end = CommandSyntaxError();
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Befehls-Fehler bei: {ZEIGE 5\x1B}x} REST");
  EXPECT_EQ(boxes_.Last().caption, "Fehler");
  EXPECT_EQ(boxes_.Last().icon(), MB_ICONSTOP);
  EXPECT_EQ(end, command + 16);
  EXPECT_EQ(CommandTextPos, end);
  EXPECT_EQ(*end, '}');
  EXPECT_EQ(ShowVicinityCount, 0);
  // A command error raises all the flags, which SetUp had cleared.
  for (BYTE flag : CommandErrorFlags) EXPECT_EQ(flag, 1);
  EXPECT_STREQ(MessageText, "");
}

TEST_F(MessageHelpersTest, CommandErrorAppendsToATextAlreadyBuilt) {
  const char command[] = "{FELD} Rest\x01verborgen";
  CommandTextPos = command;
  // Text already in the buffer takes the place of the standard "Befehls-Fehler bei: " opening. The
  // \x01 ends the shown text, while the position still moves to the brace at offset 5.
  SetMessageText("Unbekanntes Feld: ");
  CommandSyntaxError();
  EXPECT_EQ(boxes_.Last().text, "Unbekanntes Feld: {FELD} Rest");
  EXPECT_EQ(CommandTextPos, command + 5);
}

TEST_F(MessageHelpersTest, CommandErrorAfterAUserBreakShowsNothing) {
  const char command[] = "{FELD} Rest";
  CommandTextPos = command + 1;
  UserBreak = 1;
  ShowVicinityCount = 2;
  // After a user break the position stays where it was instead of moving to the closing brace. The
  // vicinity count is still reset, but the error flags are left alone.
  EXPECT_EQ(CommandSyntaxError(), command + 1);
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_EQ(ShowVicinityCount, 0);
  for (BYTE flag : CommandErrorFlags) EXPECT_EQ(flag, 0);
}

TEST_F(MessageHelpersTest, ALongCommandLineIsCutAtTheMessageText) {
  std::string command = "{" + std::string(400, 'Q') + "}";
  CommandTextPos = command.c_str();
  CommandSyntaxError();
  const std::string shown = boxes_.Last().text;
  EXPECT_EQ(shown.size(), kMessageTextSize - 1);
  EXPECT_EQ(shown.substr(0, 21), "Befehls-Fehler bei: {");
  // Only the message is cut. The position still passes all 400 letters and reaches the brace at
  // offset 401.
  EXPECT_EQ(CommandTextPos, command.c_str() + 401);
}

struct SkipCase {
  const char* text;
  int end;
};

TEST(SkipToCommandEndTest, StopsAtBraceLineEndOrNulAndStepsOverEscPairs) {
  // ESC and the character after it are stepped over as a pair, so in "a\x1B}b}" the brace at 2 is
  // passed and the one at 4 ends the command. An ESC just before the NUL must not carry the scan
  // beyond it: "ab\x1B" ends at 3.
  const SkipCase cases[] = {
      {"abc}def", 3},    {"abc\x1C}", 3}, {"abc", 3}, {"a\x1B}b}", 4},
      {"a\x1B\x1C}", 3}, {"ab\x1B", 3},   {"}", 0},   {"", 0},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.text);
    // This compares addresses, not contents, so the result must point into the text that was
    // passed in.
    EXPECT_EQ(SkipToCommandEnd(c.text), c.text + c.end);
  }
  EXPECT_EQ(SkipToCommandEnd(nullptr), nullptr);
}

}  // namespace
