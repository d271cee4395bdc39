// Tests of the button control: what a click does to each kind, radio
// groups, owner-drawn buttons, the keyboard, the BM_* messages, group
// boxes letting clicks through, and the drawn check mark.
#include "dialog_test_support.h"

namespace {

using namespace dlgtest;

// Each test drives one modeless dialog built from the BUTTONS template. ClickOn sends the mouse
// input and pumps it, Check then reads the control's state, and Clicks counts what the dialog was
// told. State and notification are read separately because a kind may send one without changing
// the other.
class ButtonTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    dialog_ = CreateDialog(Inst(), "BUTTONS", frame_, RecordingDialogProc);
    ASSERT_TRUE(dialog_);
    // With endOn empty the recording procedure ends the dialog for no command, so a clicked button
    // leaves it standing for the next step.
    Log().endOn.clear();
    PumpModeless(dialog_);
  }
  void ClickOn(int id) {
    HWND b = GetDlgItem(dialog_, id);
    RECT r;
    GetClientRect(b, &r);
    // A client rectangle starts at 0, 0, so half of right and bottom is the centre of the button.
    session_.Click(b, r.right / 2, r.bottom / 2);
    PumpModeless(dialog_);
  }
  UINT Check(int id) { return IsDlgButtonChecked(dialog_, id); }
  int Clicks(int id) {
    int n = 0;
    // The control handle is compared as well as the id: BN_CLICKED is 0, so a command sent without
    // a control would otherwise count as a click.
    for (const Command& c : Log().commands)
      if (c.id == id && c.code == BN_CLICKED && c.control == GetDlgItem(dialog_, id)) ++n;
    return n;
  }

  HWND dialog_;
};

TEST_F(ButtonTest, ClicksChangeTheAutomaticKindsAndAlwaysNotify) {
  struct Case {
    int id;
    std::vector<UINT> states;  // the check state after each of three clicks
  };
  const Case cases[] = {
      {601, {0, 0, 0}},  // push button
      {602, {0, 0, 0}},  // plain check box: the program checks it
      {603, {1, 0, 1}},  // automatic check box
      {604, {1, 2, 0}},  // automatic 3-state box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<UINT> seen;
    for (int i = 0; i < 3; ++i) {
      ClickOn(c.id);
      seen.push_back(Check(c.id));
    }
    // Comparing the whole sequence shows the cycle: 604 goes from unchecked to 1, then 2, then
    // back to 0.
    EXPECT_EQ(seen, c.states);
    EXPECT_EQ(Clicks(c.id), 3);
  }
}

TEST_F(ButtonTest, AutomaticRadioButtonsUncheckOnlyTheirOwnGroup) {
  // 607 is checked first and read last. If it shared a group with 605 and 606, the click on 605
  // would have cleared it.
  ClickOn(607);
  ClickOn(605);
  EXPECT_EQ(Check(605), 1u);
  ClickOn(606);
  EXPECT_EQ(Check(605), 0u);
  EXPECT_EQ(Check(606), 1u);
  EXPECT_EQ(Check(607), 1u);
}

TEST_F(ButtonTest, AReleaseOutsideOrADisabledButtonDoesNotClick) {
  HWND b = GetDlgItem(dialog_, 603);
  RECT r;
  GetClientRect(b, &r);
  session_.MouseDown(b, 2, 2);
  PumpModeless(dialog_);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The pointer leaves before the release, 30 pixels past the right edge, so the button has to
  // drop its pushed look and give up the click.
  session_.MouseMove(b, r.right + 30, 2);
  session_.MouseUp(b, r.right + 30, 2);
  PumpModeless(dialog_);
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(Check(603), 0u);
  EXPECT_EQ(Clicks(603), 0);
  // The count was 0 before the button was disabled, so 0 afterwards covers the disabled click too.
  EnableWindow(b, FALSE);
  ClickOn(603);
  EXPECT_EQ(Clicks(603), 0);
}

TEST_F(ButtonTest, SpacePressesTheFocusedButton) {
  SetFocus(GetDlgItem(dialog_, 603));
  session_.Key(VK_SPACE);
  PumpModeless(dialog_);
  EXPECT_EQ(Check(603), 1u);
  EXPECT_EQ(Clicks(603), 1);
  EXPECT_TRUE(SendMessage(GetDlgItem(dialog_, 603), BM_GETSTATE, 0, 0) & BST_FOCUS);
}

TEST_F(ButtonTest, CheckMessagesFollowTheKind) {
  struct Case {
    int id;
    WPARAM set;
    LRESULT got;
  };
  // A value beyond what the kind can hold is cut down: 2 sent to the two-state box 602 reads back
  // as 1.
  const Case cases[] = {
      {601, 1, 0},  // a push button has no check
      {602, 2, 1},  // two states only
      {604, 2, 2},  // 3-state
      {604, 7, 2}, {606, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SendDlgItemMessage(dialog_, c.id, BM_SETCHECK, c.set, 0);
    EXPECT_EQ(SendDlgItemMessage(dialog_, c.id, BM_GETCHECK, 0, 0), c.got);
  }
  HWND push = GetDlgItem(dialog_, 601);
  // BM_SETSTYLE may replace the type bits alone; WS_TABSTOP, checked below, has to survive it.
  SendMessage(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(GetWindowLong(push, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(SendMessage(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(GetWindowLong(push, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(ButtonTest, OwnerDrawnButtonAsksItsParentToDraw) {
  UpdateWindow(dialog_);
  PumpModeless(dialog_);
  ASSERT_FALSE(Log().drawn.empty());
  // This refers to an element of the log, so it must not be used after the clear below.
  const DRAWITEMSTRUCT& first = Log().drawn.back();
  EXPECT_EQ(first.CtlType, ODT_BUTTON);
  EXPECT_EQ(first.CtlID, 608u);
  EXPECT_EQ(first.hwndItem, GetDlgItem(dialog_, 608));
  EXPECT_EQ(first.itemAction, ODA_DRAWENTIRE);
  EXPECT_TRUE(first.hDC);
  RECT client;
  GetClientRect(GetDlgItem(dialog_, 608), &client);
  EXPECT_TRUE(EqualRect(&first.rcItem, &client));

  Log().drawn.clear();
  HWND b = GetDlgItem(dialog_, 608);
  session_.MouseDown(b, 5, 5);
  PumpModeless(dialog_);
  bool selected = false, focus = false;
  // Selection and focus may be drawn by separate calls, so the flags are gathered over every
  // drawing since the press.
  for (const DRAWITEMSTRUCT& d : Log().drawn) {
    if (d.itemAction == ODA_SELECT && (d.itemState & ODS_SELECTED)) selected = true;
    if (d.itemAction == ODA_FOCUS && (d.itemState & ODS_FOCUS)) focus = true;
  }
  EXPECT_TRUE(selected);
  EXPECT_TRUE(focus);
  session_.MouseUp(b, 5, 5);
  PumpModeless(dialog_);
  EXPECT_EQ(Clicks(608), 1);
  EXPECT_EQ(Log().drawn.back().itemState & ODS_SELECTED, 0u);
}

TEST_F(ButtonTest, GroupBoxLetsClicksThroughToTheDialog) {
  HWND group = GetDlgItem(dialog_, 609);
  EXPECT_EQ(SendMessage(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  Log().messages.clear();
  // The point is given in the group box's coordinates, yet the button-down must turn up in the
  // dialog's own message log.
  session_.Click(group, 20, 30);
  PumpModeless(dialog_);
  EXPECT_NE(std::find(Log().messages.begin(), Log().messages.end(), WM_LBUTTONDOWN),
            Log().messages.end());
  EXPECT_TRUE(Log().commands.empty());
}

TEST_F(ButtonTest, CheckBoxDrawsItsMark) {
  HWND box = GetDlgItem(dialog_, 603);
  RECT r;
  GetClientRect(box, &r);
  // The middle of a 12-pixel square centred in the client height: for a height of 20 this is 4 + 6
  // = 10.
  int centreY = (r.bottom - 12) / 2 + 6;
  PumpModeless(dialog_);
  EXPECT_EQ(support::HeadlessSession::ClientPixel(box, 6, centreY), GetSysColor(COLOR_WINDOW));
  CheckDlgButton(dialog_, 603, BST_CHECKED);
  PumpModeless(dialog_);
  EXPECT_EQ(support::HeadlessSession::ClientPixel(box, 6, centreY), GetSysColor(COLOR_WINDOWFRAME));
  HWND push = GetDlgItem(dialog_, 601);
  EXPECT_EQ(support::HeadlessSession::ClientPixel(push, 4, 4), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
