// The vicinity and in-field dialogs driven as the user drives them: the
// clause of OK, the history, the collapsed part and its expansion, the
// button texts that follow the unit, what Cancel restores, the in-field
// dialog's clause forms and its opening from the last clause.
#include <gtest/gtest.h>

#include <string>

#include "querydlg/infield_dialog.h"
#include "querydlg2/query_dialog_session.h"

namespace {

using querydlg2test::QueryDialogSession;

// Each test sends one of these commands, and a script fills in the dialog while it is open. OK
// builds a clause in VicinityQueryClause or InFieldQueryClause, runs it and puts the words into
// SearchHistory; Cancel runs nothing. A second opening that is cancelled at once shows what was
// kept: the vicinity dialog takes it from gVicinityDialogState, the in-field dialog reads its last
// clause back.
constexpr int kVicinityCommand = 3150, kFieldCommand = 3080;

class VicinityDialogTest : public QueryDialogSession {};

TEST_F(VicinityDialogTest, OpensCollapsedAndOkWritesTheClauseAndBothWords) {
  Open();
  dialogs_.On("VICINITY").Do([](HWND d) {
    RECT collapsed;
    GetWindowRect(d, &collapsed);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 394))) << "the part behind the marker is disabled";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 400))) << "the prompt boxes stay hidden";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 891))) << "no word list without an index";
    // The marker opens the lower part of the dialog, which makes the window taller and enables the
    // controls there. The marker is then disabled, so it works once per opening.
    ClickNow(d, 30100);
    RECT expanded;
    GetWindowRect(d, &expanded);
    EXPECT_GT(expanded.bottom - expanded.top, collapsed.bottom - collapsed.top);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 394)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 30100)));
    EXPECT_TRUE(IsChecked(d, 396)) << "one word after is the first opening's choice";
    EXPECT_EQ(TextOf(d, 392), "1");
    SetDlgItemText(d, 385, "Peter Meier");
    SetDlgItemText(d, 386, "Vertrag");
    ClickNow(d, 394);
    // The distance 5 and the direction chosen with 394 give :5WB; the W is the unit the dialog
    // starts with.
    TypeInto(d, 392, "5");
  }).Press(IDOK);
  Command(kVicinityCommand);
  // A first entry of several words is put in brackets, while the single word Vertrag stands bare.
  EXPECT_STREQ(VicinityQueryClause, "[Peter Meier] {VIC :5WB Vertrag}");
  EXPECT_EQ(CommandText(), "[Peter Meier] {VIC :5WB Vertrag}");
  // The history keeps the words as entered, without the clause's brackets, the first word ahead of
  // the second.
  EXPECT_STREQ(SearchHistory[0].data(), "Peter Meier");
  EXPECT_STREQ(SearchHistory[1].data(), "Vertrag");

  // The next opening starts from the kept values.
  dialogs_.On("VICINITY").Press(IDCANCEL);
  Command(kVicinityCommand);
  const auto& view = dialogs_.Last("VICINITY").atInit;
  EXPECT_EQ(view.Text(385), "Peter Meier");
  EXPECT_EQ(view.Text(386), "Vertrag");
  EXPECT_EQ(view.Text(392), "5");
  EXPECT_EQ(view.Control(394)->check, 1);
}

TEST_F(VicinityDialogTest, TheUnitSetsTheButtonTextsAndCancelPutsTheChoicesBack) {
  Open();
  dialogs_.On("VICINITY").Do([](HWND d) {
    ClickNow(d, 30100);
    SetDlgItemText(d, 385, "Meier");
    SetDlgItemText(d, 386, "Bonn");
    TypeInto(d, 392, "2");
    ClickNow(d, 388);
    // The unit's name is built into the button texts, and the blanks at their ends are part of
    // what is compared.
    EXPECT_EQ(TextOf(d, 384), "Aus&gew\xe4hlt: Zeiles ");
    EXPECT_EQ(TextOf(d, 382), "1. Zeile ");
    EXPECT_EQ(TextOf(d, 397), "Beides &in:  Zeile ");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 397)));
    ClickNow(d, 387);
    EXPECT_EQ(TextOf(d, 397), "&Im gleichen Wort");
    // With words as the unit this choice is not available, although its text is still shown.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 397)));
    // Unit, direction and output are all changed from their starting values, so the checks after
    // Cancel can tell a restored value from an untouched one.
    ClickNow(d, 389);
    ClickNow(d, 395);
    ClickNow(d, 384);
  }).Press(IDCANCEL);
  Command(kVicinityCommand);
  EXPECT_EQ(CommandText(), "<none>");
  const VicinityReloadValues& v = gVicinityDialogState.values;
  EXPECT_EQ(v.unit, 'W');
  EXPECT_EQ(v.direction, 'A');
  EXPECT_FALSE(v.output);
  EXPECT_STREQ(VicinityQueryClause, "");
}

TEST_F(VicinityDialogTest, ADistanceTakesDigitsOnlyAndTheSameUnitWritesZero) {
  Open();
  dialogs_.On("VICINITY").Do([&](HWND d) {
    ClickNow(d, 30100);
    SetDlgItemText(d, 385, "Meier");
    SetDlgItemText(d, 386, "Bonn");
    // Typed key by key, so the box sees each character: the 4 is taken, the x is refused with a
    // beep.
    TypeKeys(d, 392, "4x");
    EXPECT_EQ(TextOf(d, 392), "4");
    ClickNow(d, 390);
    // Both words in the same unit leave no distance to choose, so the box is set to 0 and
    // disabled, and the clause gets :0PZ.
    ClickNow(d, 397);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 392)));
    EXPECT_EQ(TextOf(d, 392), "0");
    ClickNow(d, 403);
  }).Press(IDOK);
  Command(kVicinityCommand);
  EXPECT_FALSE(boxes_.Beeps().empty());
  EXPECT_STREQ(VicinityQueryClause, "Meier {VIC :0PZ Bonn}");
}

TEST_F(VicinityDialogTest, TheFirstUnitOfEveryDocumentWithTheUnitItselfAsOutput) {
  Open();
  // The state is set before the dialog opens, so this checks how kept values are shown, not how
  // they are entered.
  VicinityReloadValues& v = gVicinityDialogState.values;
  v.first = "Meier";
  v.firstLine = true;
  v.unit = 'L';
  v.output = true;
  dialogs_.On("VICINITY").Do([](HWND d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 30100))) << "the settings stay open";
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 388)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 386))) << "no second word";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    EXPECT_EQ(TextOf(d, 382), "1. Zeile ");
  }).Press(IDOK);
  Command(kVicinityCommand);
  // F stands for the first unit, L for the unit and O for the output; this form has neither a
  // distance nor a second word.
  EXPECT_STREQ(VicinityQueryClause, "Meier {VIC :FLO}");
  EXPECT_STREQ(SearchHistory[0].data(), "Meier");
  EXPECT_STREQ(SearchHistory[1].data(), "") << "no empty second word is pushed";
}

class InFieldDialogTest : public QueryDialogSession {};

TEST_F(InFieldDialogTest, ANonEmptyFieldAndTheOpeningFromThatClause) {
  Open();
  dialogs_.On("INFIELD").Do([](HWND d) {
    EXPECT_EQ(TextOf(d, 452), "NAME[") << "the template's first field";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 459)));
    SetDlgItemText(d, 451, "Meier");
    // Asking for a field that is not empty needs no word: the one entered is cleared, its box
    // disabled, and it is missing from the clause.
    ClickNow(d, 461);
    EXPECT_EQ(TextOf(d, 451), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 451)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 462)));
  }).Press(IDOK);
  Command(kFieldCommand);
  EXPECT_STREQ(InFieldQueryClause, "{COU} NAME[ > 0");
  EXPECT_EQ(CommandText(), "{COU} NAME[ > 0");
  // The query ran and shows the first line of document one; the template's line begins the same
  // way but goes on with DATUM[.
  EXPECT_EQ(LineText(0), "NAME[Meier");

  dialogs_.On("INFIELD").Press(IDCANCEL);
  Command(kFieldCommand);
  const auto& view = dialogs_.Last("INFIELD").atInit;
  // The form is recognised from the clause {COU} NAME[ > 0, which gives back both the choice and
  // the field.
  EXPECT_EQ(view.Control(461)->check, 1);
  EXPECT_EQ(view.Control(458)->check, 0);
  EXPECT_FALSE(view.Control(451)->enabled);
  EXPECT_EQ(view.Text(452), "NAME[");
}

TEST_F(InFieldDialogTest, APhraseInAFieldOfSeveralLinesWithTrailingBlanksTrimmed) {
  Open();
  dialogs_.On("INFIELD").Do([](HWND d) {
    SetDlgItemText(d, 451, "Peter Meier");
    // The three blanks at the end are cut off, so both the clause and the history hold "ORT[".
    SetDlgItemText(d, 452, "ORT[   ");
    ClickNow(d, 456);
  }).Press(IDOK);
  Command(kFieldCommand);
  // The phrase is bracketed because of its blank, and the choice 456 gives the T].
  EXPECT_STREQ(InFieldQueryClause, "[Peter Meier] {VIC :T] ORT[}");
  // No refusal: the only box is the search's own, which finds nothing here.
  EXPECT_EQ(Refusals(), std::vector<std::string>{"Keine Eintr\xE4ge gefunden"});
  EXPECT_STREQ(SearchHistory[0].data(), "Peter Meier");
  EXPECT_STREQ(SearchHistory[1].data(), "ORT[");

  dialogs_.On("INFIELD").Press(IDCANCEL);
  Command(kFieldCommand);
  const auto& view = dialogs_.Last("INFIELD").atInit;
  // The phrase comes back without the brackets it has in the clause.
  EXPECT_EQ(view.Text(451), "Peter Meier");
  EXPECT_EQ(view.Text(452), "ORT[");
  EXPECT_EQ(view.Control(456)->check, 1);
}

TEST_F(InFieldDialogTest, AFieldWithoutTheFieldCharacterIsRefusedAndABlankIsTakenBack) {
  Open();
  dialogs_.On("INFIELD").Do([&](HWND d) {
    SetDlgItemText(d, 451, "Meier");
    SetDlgItemText(d, 452, "NAME");
    CommandNow(d, IDOK);
    // The refusal leaves the dialog open, so the field can be corrected in the same opening.
    ASSERT_TRUE(IsWindow(d));
    ASSERT_EQ(Refusals().size(), 1u);
    EXPECT_EQ(Refusals()[0], "Das Feld mu\xdf als Abschlu\xdf das Feldzeichen haben.");
    boxes_.Clear();
    SetDlgItemText(d, 452, "NA");
    SetFocus(GetDlgItem(d, 452));
    // Start and end are both 2, which puts the caret after "NA" without selecting anything, so the
    // typed blank falls inside the name.
    SendDlgItemMessage(d, 452, CB_SETEDITSEL, 0, MAKELPARAM(2, 2));
    session_.Type(" ME[");
    Pump();
    Pump();
    ASSERT_FALSE(Refusals().empty());
    EXPECT_EQ(Refusals()[0], "Der Feldname darf keine Leerzeichen enthalten.");
    EXPECT_EQ(TextOf(d, 452).find(' '), std::string::npos);
  }).Press(IDCANCEL);
  Command(kFieldCommand);
  EXPECT_EQ(CommandText(), "<none>");
  EXPECT_STREQ(InFieldQueryClause, "");
}

}  // namespace
