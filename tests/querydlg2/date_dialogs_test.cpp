// The date dialogs driven as the user drives them: the range, single-date
// and comparison dialogs opened by their menu commands on a file with a
// template document, the day, month and year boxes with their typing rules
// and spin, the refusals, the templates by date order, and the chooser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "querydlg2/query_dialog_session.h"
#include "shell/meter_spin.h"

namespace {

using querydlg2test::QueryDialogSession;

// The menu commands of the range, comparison and single-date dialogs. Which template the range and
// single-date commands open depends on the date order of the file.
constexpr int kRangeCommand = 3200, kCompareCommand = 3205, kSingleCommand = 3210;

class DateDialogsTest : public QueryDialogSession {};

// The script is registered before the command is sent, because the dialog runs inside Command: the
// steps in Do act on the open dialog, then Press closes it, and the checks after Command see the
// result.
TEST_F(DateDialogsTest, TheRangeFromTheFirstToTheLastOfMayRunsAsTwoDateTerms) {
  Open(1, '.', 'N');
  dialogs_.On("CALENDAR_M").Do([](HWND d) {
    SendDlgItemMessage(d, 316, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("DATUM["));
    // Selecting by message does not notify the parent window, so the notification a user's choice
    // would cause is sent by hand.
    CommandNow(d, 316, CBN_SELCHANGE);
    ChooseNow(d, 317, 3);  // " >= "
    ClickNow(d, 318);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 319)) << "the first box in the date order";
    TypeInto(d, 319, "01");
    TypeInto(d, 321, "05");
    TypeInto(d, 323, "1993");
    ClickNow(d, 325);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 331)));
    EXPECT_EQ(TextOf(d, 331), "01") << "the second date starts as a copy of the first";
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 326));
    ChooseNow(d, 326, 1);  // " <= "
    // The day alone is typed. Month and year come from the copied first date, which gives
    // 31.05.93.
    TypeInto(d, 331, "31");
  }).Press(IDOK);
  Command(kRangeCommand);
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} DATUM[ >= 01.05.93 {CAL} DATUM[ <= 31.05.93");
  EXPECT_EQ(CommandText(), gDateDialogState.clause);
  EXPECT_STREQ(SearchHistory[0].data(), "DATUM[");
  EXPECT_TRUE(Refusals().empty());
  const auto& opened = dialogs_.Last("CALENDAR_M");
  EXPECT_EQ(opened.result, 1);
  // The second operator list holds the pair that closes the range.
  ASSERT_TRUE(opened.atEnd.Control(326));
}

TEST_F(DateDialogsTest, TheDayMonthAndYearBoxesRefuseWhatNoDateHolds) {
  Open(1, '.', 'N');
  dialogs_.On("CALENDAR_M").Do([&](HWND d) {
    ClickNow(d, 318);
    // Year and month go in before the day, since the longest day allowed depends on both.
    TypeInto(d, 323, "2001");
    TypeInto(d, 319, "01");
    TypeInto(d, 321, "04");
    boxes_.Clear();
    // The keys are judged one by one: 3 is accepted as a day, 31 is refused in April, and the box
    // falls back to the accepted 3, shown with two digits.
    TypeKeys(d, 319, "31");
    EXPECT_EQ(TextOf(d, 319), "03") << "31 April goes back to the day last accepted";
    EXPECT_EQ(gDateFields.first.day, 3);
    // The same rule for the month: 1 is taken as January before the 3 makes it 13, so the stored
    // month ends up as 1.
    TypeKeys(d, 321, "13");
    EXPECT_EQ(TextOf(d, 321), "1") << "a month above 12 loses its last digit";
    EXPECT_EQ(gDateFields.first.month, 1);
    TypeKeys(d, 319, "x");
    EXPECT_EQ(TextOf(d, 319), "") << "a letter is taken back";
    EXPECT_EQ(gDateFields.first.day, 3) << "an emptied box keeps the last number";
    // 12, then February: leaving the month box keeps 12.
    TypeInto(d, 319, "12");
    TypeInto(d, 321, "02");
    SetFocus(GetDlgItem(d, 323));
    EXPECT_EQ(TextOf(d, 319), "12");
    // 31 January, then February: leaving the month lowers the day to the
    // month's end, 28 in 2001 and 29 in 2000.
    TypeInto(d, 321, "01");
    // January has to be set first, because 31 would be refused while the month is still February.
    TypeInto(d, 319, "31");
    TypeInto(d, 321, "02");
    SetFocus(GetDlgItem(d, 323));
    EXPECT_EQ(TextOf(d, 319), "28");
    TypeInto(d, 323, "2000");
    TypeInto(d, 321, "01");
    TypeInto(d, 319, "31");
    TypeInto(d, 321, "02");
    // This time the focus goes from the month straight into the day box, which must show the
    // lowered day as well.
    SetFocus(GetDlgItem(d, 319));
    EXPECT_EQ(TextOf(d, 319), "29");
    // 29 February 1900: only the division by 4 counts.
    TypeInto(d, 323, "1900");
    TypeInto(d, 319, "29");
    EXPECT_EQ(gDateFields.first.day, 29);
    EXPECT_STREQ(gDateFields.firstValue, "29.02.00");
    // 3, 30 and 300 pass as years; the fourth digit reaches 3000, the first year out of range, and
    // is taken back.
    TypeKeys(d, 323, "3000");
    EXPECT_EQ(TextOf(d, 323), "300");
    EXPECT_EQ(gDateFields.first.year, 300) << "each keystroke is taken on its own";
  }).Press(IDOK);
  Command(kRangeCommand);
  EXPECT_GE(boxes_.Beeps().size(), 3u);
  // The script never touched field and operator, so the clause has those the dialog opened with.
  // The year is 300 by now: its last two digits give the 00, and as it divides by 4 the 29th of
  // February still stands.
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} NAME[ <  29.02.00");
}

TEST_F(DateDialogsTest, TheSpinStepsTheFocusedBoxAndTheValueTextFollows) {
  Open(2, '-', 'N');
  dialogs_.On("CALENDAR").Do([](HWND d) {
    ClickNow(d, 318);
    TypeInto(d, 323, "1993");
    TypeInto(d, 321, "05");
    TypeInto(d, 319, "10");
    // The spin works on the box that has the focus, so the day box must have it before the click.
    SetFocus(GetDlgItem(d, 319));
    HWND spin = GetDlgItem(d, 340);
    RECT r;
    GetWindowRect(spin, &r);
    // Two pixels below the top edge lies in the upper half of the control, the one that counts up.
    const POINT upper{(r.left + r.right) / 2, r.top + 2};
    platform::user::InjectMouseMove(upper);
    platform::user::InjectMouseButton(platform::user::MouseButton::Left, true, upper);
    platform::user::InjectMouseButton(platform::user::MouseButton::Left, false, upper);
    // Injected mouse input waits in the queue; without pumping, the box would still show 10.
    Pump();
    EXPECT_EQ(TextOf(d, 319), "11");
    EXPECT_EQ(gDateFields.first.day, 11);
    // In order 2 the month comes first, so the stepped day is the middle number.
    EXPECT_STREQ(gDateFields.firstValue, "05-11-93");
  }).Press(IDOK);
  Command(kRangeCommand);
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} NAME[ <  05-11-93");
}

// Each row has one fault and the control that must get the focus for it. OK is sent inside the
// script, so the dialog can be examined after the refusal and before Cancel closes it.
TEST_F(DateDialogsTest, RefusalsNameTheFaultAndKeepTheDialogOpen) {
  struct Case {
    const char* field;
    const char* day;
    const char* message;
    int focus;
  } const cases[] = {
      {"", "05", "Ein Feldname ist erforderlich.", 316},
      {"DATUM", "05", "Das Feld mu\xdf als Abschlu\xdf das Feldzeichen haben.", 316},
      {"DATUM[", "00", "Datumsangabe ist nicht korrekt", 319},
  };
  Open(1, '.', 'N');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    boxes_.Clear();
    dialogs_.On("CALENDAR_M").Do([&](HWND d) {
      SetDlgItemText(d, 316, c.field);
      ClickNow(d, 318);
      TypeInto(d, 319, c.day);
      CommandNow(d, IDOK);
      EXPECT_TRUE(IsWindow(d));
      // Field 316 is a combo box, whose edit part is a child window and takes the focus itself;
      // either of the two counts.
      HWND fault = GetDlgItem(d, c.focus);
      EXPECT_TRUE(GetFocus() == fault || IsChild(fault, GetFocus())) << "the focus is on the control at fault";
    }).Press(IDCANCEL);
    Command(kRangeCommand);
    // One message for one press of OK: the first fault found ends the checking.
    ASSERT_EQ(Refusals().size(), 1u);
    EXPECT_EQ(Refusals()[0], c.message);
    EXPECT_EQ(boxes_.Last().icon(), static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(CommandText(), "<none>") << "Cancel runs nothing";
  }
}

TEST_F(DateDialogsTest, TheSecondDateNeedsALessOrGreaterOperatorAndGoesWhenTheFirstChanges) {
  Open(1, '.', 'N');
  dialogs_.On("CALENDAR_M").Do([&](HWND d) {
    // The operator list runs <, <=, =, >=, > from index 0 to 4. An equals sign leaves no open side
    // for a second date to close, so the tick is refused and taken back.
    ChooseNow(d, 317, 2);  // " =  "
    ClickNow(d, 325);
    ASSERT_EQ(Refusals().size(), 1u);
    // The literal is split because the "e" that follows would otherwise be read as another digit
    // of the hex escape.
    EXPECT_EQ(Refusals()[0], "Der vorangehende Operator mu\xdf \n den gr\xf6\xdf"
                             "er als (>) oder den kleiner als (<) Operator enthalten ");
    EXPECT_FALSE(IsChecked(d, 325));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 331)));
    ChooseNow(d, 317, 0);  // " <  "
    ClickNow(d, 325);
    EXPECT_TRUE(IsChecked(d, 325));
    // The second list offers the two operators that point the other way, so after " <  " it starts
    // with " >= ".
    EXPECT_EQ(SendDlgItemMessage(d, 326, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(TextOf(d, 326), " >= ");
    ChooseNow(d, 317, 1);  // changing the first operator drops the second date
    EXPECT_FALSE(IsChecked(d, 325));
    EXPECT_EQ(TextOf(d, 331), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 331)));
    EXPECT_STREQ(gDateFields.secondValue, "");
  }).Press(IDOK);
  Command(kRangeCommand);
  // No date was ever entered, so the value is the pair of brackets for today, with its trailing
  // blank.
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} NAME[ <= [] ");
}

// Box 336 stands for today and excludes the second field 343: typing a field name clears the tick,
// and emptying the field sets it again.
TEST_F(DateDialogsTest, TheSingleDateStartsWithTodayAndASecondFieldWinsOnOk) {
  Open(1, '.', 'N');
  dialogs_.On("CAL_SRCH").Do([](HWND d) {
    EXPECT_EQ(TextOf(d, 317), " =  ");
    EXPECT_TRUE(IsChecked(d, 336));
    DateRecord today{};
    GetDosDate(&today);
    EXPECT_EQ(TextOf(d, 323), std::to_string(today.year)) << "the year box shows four digits";
    // A second field typed and deleted again leaves today.
    SetDlgItemText(d, 343, "BIS[");
    // Setting the text from code is not typing, so the dialog is told of the change by hand; its
    // handler is what switches box 336.
    CommandNow(d, 343, CBN_EDITCHANGE);
    EXPECT_FALSE(IsChecked(d, 336));
    SetDlgItemText(d, 343, "");
    CommandNow(d, 343, CBN_EDITCHANGE);
    EXPECT_TRUE(IsChecked(d, 336));
  }).Press(IDOK);
  Command(kSingleCommand);
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} NAME[ =  [] ");

  dialogs_.On("CAL_SRCH").Do([](HWND d) {
    ChooseNow(d, 317, 4);  // " >  "
    SetDlgItemText(d, 343, "BIS[");
    CommandNow(d, 343, CBN_EDITCHANGE);
  }).Press(IDOK);
  Command(kSingleCommand);
  // The second field takes the place of the date, without the trailing blank that the brackets for
  // today have.
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} NAME[ >  BIS[");
  // The next opening shows the second field again.
  dialogs_.On("CAL_SRCH").Press(IDCANCEL);
  Command(kSingleCommand);
  EXPECT_EQ(dialogs_.Last("CAL_SRCH").atInit.Text(343), "BIS[");
  EXPECT_EQ(dialogs_.Last("CAL_SRCH").atInit.Control(336)->check, 0);
}

// The file uses order 1 with a hyphen, so 12-05-93 is the 12th of May and not the 5th of December.
// The document line at the end shows that the clause also ran as a query.
TEST_F(DateDialogsTest, ASingleDateAfterTheTwelfthOfMayRunsAndFindsTheLaterDocument) {
  Open(1, '-', 'N');
  dialogs_.On("CAL_SRCH").Do([](HWND d) {
    SetDlgItemText(d, 316, "DATUM[");
    CommandNow(d, 316, CBN_EDITCHANGE);
    ChooseNow(d, 317, 4);  // " >  "
    ClickNow(d, 318);
    TypeInto(d, 323, "1993");
    TypeInto(d, 321, "05");
    TypeInto(d, 319, "12");
  }).Press(IDOK);
  Command(kSingleCommand);
  EXPECT_EQ(CommandText(), "{CAL} DATUM[ >  12-05-93");
  EXPECT_EQ(LineText(0), "NAME[Schulz");
}

TEST_F(DateDialogsTest, TheComparisonWithTodayHoldsNoBlankAfterTheBrackets) {
  Open(1, '.', 'N');
  dialogs_.On("CAL_TO").Do([](HWND d) {
    EXPECT_TRUE(IsChecked(d, 336));
    EXPECT_EQ(TextOf(d, 338), "1");
    EXPECT_TRUE(IsChecked(d, 339));
    SendDlgItemMessage(d, 316, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("DATUM["));
    ChooseNow(d, 317, 1);  // " <= "
    SetDlgItemText(d, 338, "30");
  }).Press(IDOK);
  Command(kCompareCommand);
  // The operator brings its own leading blank. The range dialog writes the brackets with a blank
  // after them, and using that form here would put two blanks before the operator.
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} DATUM[ {TO} [] <= 30 days");
  EXPECT_EQ(CommandText(), "{CAL} DATUM[ {TO} [] <= 30 days");

  dialogs_.On("CAL_TO").Do([](HWND d) {
    // Clearing today is what brings the second field into use.
    ClickNow(d, 336);
    EXPECT_EQ(TextOf(d, 343), "NAME[") << "the first entry of the second field's list";
    SendDlgItemMessage(d, 343, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BIS["));
    CommandNow(d, 343, CBN_SELCHANGE);
    ClickNow(d, 341);
    SetDlgItemText(d, 338, "2");
  }).Press(IDOK);
  Command(kCompareCommand);
  // The second run sets neither the first field nor the operator; both are kept from the run
  // before.
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} DATUM[ {TO} BIS[ <= 2 months");
  // The newest entry comes first, so the first field is entered before the second.
  EXPECT_STREQ(SearchHistory[0].data(), "BIS[");
  EXPECT_STREQ(SearchHistory[1].data(), "DATUM[");

  // After a comparison the range dialog starts from today.
  dialogs_.On("CALENDAR_M").Press(IDCANCEL);
  Command(kRangeCommand);
  EXPECT_EQ(dialogs_.Last("CALENDAR_M").atInit.Control(336)->check, 1);
}

// The suffix is not the same for both dialogs: order 1 takes the range template with _M but the
// single-date template without it, order 2 the other way round, and order 3 uses _Y for both.
TEST_F(DateDialogsTest, TheTemplatesFollowTheFilesDateOrder) {
  struct Case {
    int order;
    const char* range;
    const char* single;
  } const cases[] = {{1, "CALENDAR_M", "CAL_SRCH"}, {2, "CALENDAR", "CAL_SRCH_M"}, {3, "CALENDAR_Y", "CAL_SRCH_Y"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    Open(c.order, '/', 'N');
    // Clearing the record makes entries 0 and 1 below belong to this round.
    dialogs_.Clear();
    dialogs_.On(c.range).Press(IDCANCEL);
    dialogs_.On(c.single).Press(IDCANCEL);
    Command(kRangeCommand);
    Command(kSingleCommand);
    ASSERT_EQ(dialogs_.Opened().size(), 2u);
    EXPECT_EQ(dialogs_.Opened()[0].templateName, c.range);
    EXPECT_EQ(dialogs_.Opened()[1].templateName, c.single);
    // The separator statics show the file's separator.
    EXPECT_EQ(dialogs_.Opened()[0].atInit.Text(345), "/");
    // The session ends here so that the next round can open a file with another date order.
    Stop();
  }
}

// Buttons 437 and 449 lead to the range and comparison dialogs. The chooser returns 1 when the
// dialog it opened was accepted, and 0 when that dialog or the chooser itself was cancelled.
TEST_F(DateDialogsTest, TheChooserRunsTheChosenDialogAndEndsWithItsOutcome) {
  Open(1, '.', 'N');
  dialogs_.On("DATE_SEARCH").Press(437);
  dialogs_.On("CALENDAR_M").Press(IDOK);
  EXPECT_EQ(RunDateSearchChooser(FrameWindow), 1);
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} NAME[ <  [] ");
  dialogs_.On("DATE_SEARCH").Press(449);
  dialogs_.On("CAL_TO").Press(IDCANCEL);
  EXPECT_EQ(RunDateSearchChooser(FrameWindow), 0);
  dialogs_.On("DATE_SEARCH").Press(IDCANCEL);
  EXPECT_EQ(RunDateSearchChooser(FrameWindow), 0);
  // Called directly, the chooser leaves an accepted clause in gDateDialogState but puts nothing
  // into the command text.
  EXPECT_EQ(CommandText(), "<none>");
}

TEST_F(DateDialogsTest, AReloadedRangeOpensWithItsDatesAndOperators) {
  Open(1, '.', 'N');
  gDateDialogState.values = ParseDateClause("{CAL} DATUM[ >= 01.05.93 {CAL} DATUM[ <= 31.05.93", 'M');
  // The hook takes no arguments and works on gDateDialogState.values, so the values must be set
  // first. It can be empty, hence the check before the call.
  ASSERT_TRUE(RebuildDateClause);
  RebuildDateClause();
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} DATUM[ >= 01.05.93 {CAL} DATUM[ <= 31.05.93");
  dialogs_.On("CALENDAR_M").Press(IDOK);
  Command(kRangeCommand);
  const auto& view = dialogs_.Last("CALENDAR_M").atInit;
  EXPECT_EQ(view.Text(316), "DATUM[");
  EXPECT_EQ(view.Text(317), " >= ");
  EXPECT_EQ(view.Text(319), "01");
  EXPECT_EQ(view.Text(321), "05");
  // The clause holds just 93; the box shows the year completed with its century.
  EXPECT_EQ(view.Text(323), "1993");
  EXPECT_EQ(view.Control(325)->check, 1);
  EXPECT_EQ(view.Text(326), " <= ");
  EXPECT_EQ(view.Text(331), "31");
  EXPECT_STREQ(gDateDialogState.clause, "{CAL} DATUM[ >= 01.05.93 {CAL} DATUM[ <= 31.05.93");
}

}  // namespace
