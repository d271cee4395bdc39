// Message boxes: the decisions of each style, the scripted boxes of the
// harness (caption, text, icon, owner, beep, answers), the real modal box
// driven by keys (owner disabled and enabled again, Enter, Tab, Esc,
// mnemonics), its buttons as child controls and WM_COMMAND, a box nobody
// answers, NULL and system-modal owners, and a
// Throw through a box.
#include "menu_test_support.h"
#include "support/message_boxes.h"

namespace {

using namespace menutest;
using platform::testing::MessageBoxButtons;
using platform::testing::MessageBoxDefaultButton;
using platform::testing::MessageBoxEscapeResult;
using platform::testing::MessageBoxUnansweredResult;

// Works on the style bits alone, without a window. In these rows the unanswered result follows the
// Esc result wherever there is one and falls back to the default button where Esc gives 0.
// MB_OKCANCEL thus yields IDCANCEL although its default is IDOK, while MB_YESNO | MB_DEFBUTTON2
// yields IDNO, its default.
TEST(MessageBoxDecisions, ButtonsDefaultsAndEscape) {
  struct Case {
    UINT style;
    std::vector<int> buttons;
    int def;
    // 0 means that Esc cannot end the box, which holds for the styles here without a Cancel
    // button, apart from the lone OK, where Esc counts as IDOK.
    int escape;
    int unanswered;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONSTOP, {IDOK}, IDOK, IDOK, IDOK},
      {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL, IDCANCEL},
      {MB_RETRYCANCEL | MB_ICONEXCLAMATION, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, 0, IDYES},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, {IDYES, IDNO}, IDNO, 0, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY, 0, IDRETRY},
      {MB_OK | MB_DEFBUTTON3, {IDOK}, IDOK, IDOK, IDOK},  // a default past the buttons
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(MessageBoxButtons(c.style), c.buttons);
    EXPECT_EQ(MessageBoxDefaultButton(c.style), c.def);
    EXPECT_EQ(MessageBoxEscapeResult(c.style), c.escape);
    EXPECT_EQ(MessageBoxUnansweredResult(c.style), c.unanswered);
  }
}

class MessageBoxTest : public UserTest {
 protected:
  // The records are shared by all tests, so they are emptied here; checks on a record's index or
  // on the number of records rely on that.
  void SetUp() override {
    UserTest::SetUp();
    platform::testing::ClearMessageBoxRecords();
  }
  // Scripting is switched off whatever the test did, because a later test that expects a real box
  // would otherwise get a scripted one.
  void TearDown() override {
    platform::testing::SetMessageBoxScripting(false);
    platform::testing::ClearMessageBoxRecords();
    UserTest::TearDown();
  }
};

TEST_F(MessageBoxTest, ScriptedBoxesAreRecordedAndAnsweredInOrder) {
  HWND frame = MakeWindow("Frame");
  support::ScriptedMessageBoxes boxes;
  // Two answers for three boxes: they are handed out in order, so the third box finds the list
  // empty.
  boxes.Answer({IDRETRY, IDNO});
  // A beep is credited to the box that follows it. The first record carries this one, the second
  // has beepBefore false because no new beep came between the two boxes.
  MessageBeep(MB_ICONEXCLAMATION);
  EXPECT_EQ(MessageBox(frame, "Laufwerk A: ist nicht bereit", "Noctil",
                       MB_RETRYCANCEL | MB_ICONEXCLAMATION),
            IDRETRY);
  // The literal is split after \xFC because a hex escape takes every hex digit that follows, and
  // the b and e of the next word are hex digits.
  EXPECT_EQ(MessageBox(HWND(),
                       "Index ist gesperrt -- Zeit\xFC"
                       "berschreitung",
                       nullptr, MB_YESNO),
            IDNO);
  EXPECT_EQ(MessageBox(frame, "Suche beendet", "Noctil", MB_OKCANCEL | MB_ICONINFORMATION),
            IDCANCEL);  // nothing left: what Esc gives

  ASSERT_EQ(boxes.Count(), 3u);
  const auto& first = boxes.Boxes()[0];
  EXPECT_EQ(first.owner, frame);
  EXPECT_EQ(first.caption, "Noctil");
  EXPECT_EQ(first.text, "Laufwerk A: ist nicht bereit");
  // icon() and buttons() each pick their own part out of the combined style, so the two can be
  // compared separately.
  EXPECT_EQ(first.icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(first.buttons(), MB_RETRYCANCEL);
  EXPECT_TRUE(first.beepBefore);
  EXPECT_EQ(first.beepType, MB_ICONEXCLAMATION);
  EXPECT_TRUE(first.answered);
  const auto& second = boxes.Boxes()[1];
  EXPECT_FALSE(second.owner);
  EXPECT_TRUE(second.captionNull);
  EXPECT_FALSE(second.beepBefore);
  EXPECT_EQ(second.result, IDNO);
  // A box that ran out of answers still returns a result, but its record stays unanswered, and one
  // such record is enough to make AllAnswered false.
  EXPECT_FALSE(boxes.Last().answered);
  EXPECT_FALSE(boxes.AllAnswered());
  EXPECT_EQ(boxes.Beeps(), (std::vector<UINT>{MB_ICONEXCLAMATION}));
  // Nothing was shown.
  EXPECT_FALSE(platform::testing::ActiveMessageBox());
}

// A real box: the owner is disabled while it is up and gets WM_ENTERIDLE;
// keys posted to the box choose its buttons.
TEST_F(MessageBoxTest, RealBoxIsModalAndTakesKeys) {
  HWND frame = MakeWindow("Frame");
  struct Case {
    UINT style;
    // One entry is posted each time the box goes idle, so the box has dealt with one key before it
    // gets the next.
    std::vector<std::pair<UINT, WPARAM>> input;
    int expected;
  };
  // In the Tab row the focus moves from Yes to No before Enter presses it, hence IDNO. The WM_CHAR
  // rows use button mnemonics: 'n' gives IDNO, 'W' IDRETRY and 'i' IDIGNORE.
  const Case cases[] = {
      {MB_YESNO, {{WM_KEYDOWN, VK_RETURN}}, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {{WM_KEYDOWN, VK_RETURN}}, IDNO},
      {MB_YESNO, {{WM_KEYDOWN, VK_TAB}, {WM_KEYDOWN, VK_RETURN}}, IDNO},
      {MB_YESNO, {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 'n'}}, IDNO},  // Esc does nothing here
      {MB_OKCANCEL, {{WM_KEYDOWN, VK_ESCAPE}}, IDCANCEL},
      {MB_OK | MB_ICONSTOP, {{WM_KEYDOWN, VK_ESCAPE}}, IDOK},
      {MB_RETRYCANCEL, {{WM_CHAR, 'W'}}, IDRETRY},
      {MB_ABORTRETRYIGNORE, {{WM_CHAR, 'i'}}, IDIGNORE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    std::size_t next = 0;
    bool ownerWasDisabled = false;
    HWND box;
    // The handler refers to locals of this pass, so each pass installs its own before it opens the
    // box.
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
      if (hwnd == frame && message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
        // For MSGF_DIALOGBOX the low word of lParam in WM_ENTERIDLE is the handle of the box,
        // which is how the test learns it while MessageBox has not yet returned.
        box = HWND(LOWORD(lParam));
        EXPECT_EQ(box, platform::testing::ActiveMessageBox());
        // This has to be sampled while the box is up, since the owner is enabled again by the time
        // MessageBox returns.
        ownerWasDisabled = !IsWindowEnabled(frame);
        if (next < c.input.size()) {
          PostMessage(box, c.input[next].first, c.input[next].second, 1);
          ++next;
        }
      }
      return false;
    };
    EXPECT_EQ(MessageBox(frame,
                         "Bestehende Datei \xFC"
                         "berschreiben ?",
                         "Export", c.style),
              c.expected);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_FALSE(IsWindow(box));
    EXPECT_FALSE(platform::testing::ActiveMessageBox());
    // The result alone would not prove that the key worked: an unanswered MB_OKCANCEL box returns
    // IDCANCEL too, the same as Esc. The answered flag tells the two apart.
    EXPECT_TRUE(platform::testing::MessageBoxRecords().back().answered);
  }
}

// The buttons are child controls with the ids of their answers, which
// GetDlgItem finds; the box ends with the id of a WM_COMMAND that names
// one of its buttons (ignoring other ids), with the id of a button that is
// clicked, and with the id of a button pressed from the keyboard.
TEST_F(MessageBoxTest, ButtonsAreChildControlsAndWmCommandEndsTheBox) {
  HWND frame = MakeWindow("Frame");
  enum class Act { kCommand, kClick, kSpaceOnFocus };
  struct Case {
    UINT style;
    std::vector<int> absent;  // ids GetDlgItem must not find
    // IDOK is a valid answer id but not a button of MB_YESNOCANCEL, and 1200 belongs to no button
    // here; both must leave the box open.
    std::vector<int> ignored;  // WM_COMMAND ids that end nothing
    Act act;
    int id;
  };
  const Case cases[] = {
      {MB_YESNOCANCEL, {IDOK, IDRETRY}, {IDOK, 1200}, Act::kCommand, IDNO},
      {MB_OKCANCEL | MB_ICONSTOP, {IDYES}, {IDNO}, Act::kCommand, IDCANCEL},
      {MB_RETRYCANCEL, {IDOK}, {}, Act::kClick, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDCANCEL}, {}, Act::kSpaceOnFocus, IDIGNORE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // WM_ENTERIDLE can arrive more than once while a box is up, and this flag makes the checks and
    // the action run a single time.
    bool checked = false;
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
      if (hwnd != frame || message != WM_ENTERIDLE || wParam != MSGF_DIALOGBOX || checked)
        return false;
      checked = true;
      HWND box(static_cast<WORD>(lParam));
      for (int id : MessageBoxButtons(c.style)) {
        HWND button = GetDlgItem(box, id);
        EXPECT_TRUE(button) << id;
        EXPECT_EQ(GetParent(button), box);
        EXPECT_EQ(GetDlgCtrlID(button), id);
        char cls[16];
        GetClassName(button, cls, sizeof cls);
        EXPECT_STREQ(cls, "button");
        EXPECT_TRUE(IsWindowVisible(button));
      }
      for (int id : c.absent) EXPECT_FALSE(GetDlgItem(box, id)) << id;
      // These are sent, not posted, so the box has processed them when the IsWindow check below
      // runs.
      for (int id : c.ignored) SendMessage(box, WM_COMMAND, static_cast<WPARAM>(id), 0);
      EXPECT_TRUE(IsWindow(box));
      // The focus starts on the default button. The Space case depends on it: with MB_DEFBUTTON3
      // that is IDIGNORE, the expected answer.
      EXPECT_EQ(GetFocus(), GetDlgItem(box, MessageBoxDefaultButton(c.style)));
      switch (c.act) {
        case Act::kCommand:
          // Posted so that the box ends from its own loop, after this handler has returned.
          PostMessage(box, WM_COMMAND, static_cast<WPARAM>(c.id), 0);
          break;
        case Act::kClick: {
          RECT r;
          GetWindowRect(GetDlgItem(box, c.id), &r);
          // The window rectangle is in screen coordinates, and so is the injected point. The
          // pointer moves there first, then press and release together make the click.
          POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
          platform::user::InjectMouseMove(centre);
          platform::user::InjectMouseButton(platform::user::MouseButton::Left, true, centre);
          platform::user::InjectMouseButton(platform::user::MouseButton::Left, false, centre);
          break;
        }
        case Act::kSpaceOnFocus:
          platform::user::InjectKey(VK_SPACE, true);
          platform::user::InjectKey(VK_SPACE, false);
          break;
      }
      return false;
    };
    EXPECT_EQ(MessageBox(frame, "Datei wird gesperrt", "Noctil", c.style), c.id);
    // Without this the expectations inside the handler could be skipped unnoticed if no
    // WM_ENTERIDLE came.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(platform::testing::MessageBoxRecords().back().answered);
  }
}

// No handler posts any input here, so the box has to end by itself with the unanswered result: the
// default IDNO for the Yes/No box, IDCANCEL for Retry/Cancel. Both boxes are still recorded, and
// the owner must be enabled again.
TEST_F(MessageBoxTest, UnansweredRealBoxDoesNotHang) {
  HWND frame = MakeWindow("Frame");
  EXPECT_EQ(MessageBox(frame, "Wirklich?", "Noctil", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(HWND(), "Laufwerk", "Noctil", MB_RETRYCANCEL), IDCANCEL);
  ASSERT_EQ(platform::testing::MessageBoxRecords().size(), 2u);
  EXPECT_FALSE(platform::testing::MessageBoxRecords()[0].answered);
  EXPECT_TRUE(IsWindowEnabled(frame));
}

TEST_F(MessageBoxTest, OwnerlessBoxLeavesTheFrameEnabledUnlessSystemModal) {
  HWND frame = MakeWindow("Frame");
  HWND other = MakeWindow("Other");
  for (UINT mode : {MB_APPLMODAL, MB_SYSTEMMODAL}) {
    SCOPED_TRACE(mode);
    bool frameEnabled = false;
    // The timer may tick again before the box has closed; only the first tick samples the frame
    // and posts Enter.
    bool posted = false;
    // With no owner nobody gets WM_ENTERIDLE; a timer of the frame, which
    // the box's loop dispatches, plays the user.
    SetTimer(frame, 1, 10, nullptr);
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
      if (hwnd == frame && message == WM_TIMER && !posted) {
        posted = true;
        frameEnabled = IsWindowEnabled(frame) != FALSE;
        PostMessage(platform::testing::ActiveMessageBox(), WM_KEYDOWN, VK_RETURN, 1);
      }
      return false;
    };
    // The literal is split after \xD6 because the f that follows would be read as part of the hex
    // escape.
    EXPECT_EQ(MessageBox(HWND(),
                         "Fehler beim \xD6"
                         "ffnen der Indexdatei",
                         "Noctil", MB_OK | mode),
              IDOK);
    // The next pass sets the same timer again, so this one must not keep ticking between the
    // boxes.
    KillTimer(frame, 1);
    EXPECT_TRUE(posted);
    // With no owner given, the frame stays usable under MB_APPLMODAL, while MB_SYSTEMMODAL
    // disables it although it is not the owner. Either way it is enabled afterwards.
    EXPECT_EQ(frameEnabled, mode == MB_APPLMODAL);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_TRUE(IsWindowEnabled(other));
  }
}

TEST_F(MessageBoxTest, ThrowThroughABoxEndsItAndEnablesTheOwner) {
  HWND frame = MakeWindow("Frame");
  CATCHBUF recovery{};
  HWND box;
  // Throw is called from inside the box's own loop, so it has to leave MessageBox on the way out.
  // It arrives below as a ThrowSignal that carries the value -1.
  CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
    if (hwnd == frame && message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
      box = HWND(LOWORD(lParam));
      Throw(recovery, -1);
    }
    return false;
  };
  int value = 0;
  if (Catch(recovery) == 0) {
    try {
      MessageBox(frame, "Speicherfehler", "Speicherfehler", MB_ICONSTOP | MB_SYSTEMMODAL);
    } catch (const platform::ThrowSignal& signal) {
      value = signal.Value();
    }
  }
  EXPECT_EQ(value, -1);
  // A null handle would also pass the IsWindow check below, so this first proves that the handler
  // ran and saw a box.
  ASSERT_TRUE(box);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_TRUE(IsWindowEnabled(frame));
  EXPECT_FALSE(platform::testing::ActiveMessageBox());
}

// The handle is stale when the box opens. The box must appear all the same, and its record must
// hold a null owner, not the dead handle.
TEST_F(MessageBoxTest, BoxForADeadOwnerShowsWithoutOwner) {
  HWND frame = MakeWindow("Frame");
  DestroyWindow(frame);
  support::ScriptedMessageBoxes boxes;
  boxes.Answer(IDOK);
  EXPECT_EQ(MessageBox(frame, "Text", "Noctil", MB_OK), IDOK);
  EXPECT_FALSE(boxes.Last().owner);
}

}  // namespace
