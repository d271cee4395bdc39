// The sort dialog driven as the user drives it: keys added with their
// settings, the clause of OK, the limits, the buttons that reorder and
// delete keys, and a key dragged to another place with the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "querydlg/sort_dialog.h"
#include "querydlg2/query_dialog_session.h"

namespace {

using querydlg2test::QueryDialogSession;

// The tests send this command to open the dialog, and the script given to dialogs_.On("SORT")
// works on it while it is open. Keys live in the global SortKeyList and SortKeyCount, which last
// from one opening to the next; OK turns them into SelectionSortClause. A test that opens the
// dialog twice therefore sees the keys of the first opening unless it calls SetKeys in between.
constexpr int kSortCommand = 3300;
constexpr int kKeyList = 358;

class SortDialogTest : public QueryDialogSession {
 protected:
  // Replaces the kept keys before the dialog opens. Each key gets the plain setting "[", which
  // appears in the clause as ":[", so the field A[ gives ":[ A[". The fields must fit into
  // SortKeyList.
  static void SetKeys(const std::vector<std::string>& fields) {
    for (auto& key : SortKeyList) key = SortKeyText{};
    SortKeyCount = 0;
    for (const std::string& field : fields) SortKeyList[static_cast<std::size_t>(SortKeyCount++)] = {field, "["};
  }
  // Reads the global keys, while ListLines reads the list box, so a test can check that the two
  // agree.
  static std::vector<std::string> KeyFields() {
    std::vector<std::string> fields;
    for (int i = 0; i < SortKeyCount; ++i) fields.push_back(SortKeyList[static_cast<std::size_t>(i)].field);
    return fields;
  }
  static std::vector<std::string> ListLines(HWND d) {
    std::vector<std::string> lines;
    const int n = static_cast<int>(SendDlgItemMessage(d, kKeyList, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[128] = {};
      SendDlgItemMessage(d, kKeyList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      lines.push_back(text);
    }
    return lines;
  }
  static int Selected(HWND d) { return static_cast<int>(SendDlgItemMessage(d, kKeyList, LB_GETCURSEL, 0, 0)); }
  // A press on key `from`'s line, moves to `toY` (client coordinates of
  // the list) and a release there.
  void Drag(HWND d, int from, int toY) {
    HWND list = GetDlgItem(d, kKeyList);
    const int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    // The middle of the line, counted from the top of the list, so the list must not be scrolled.
    // Starting in the middle leaves equal room up and down before a drag begins.
    const int y = from * h + h / 2;
    session_.MouseMove(list, 10, y);
    session_.MouseDown(list, 10, y);
    // A stop halfway gives the drag a move on the way before the pointer reaches its goal.
    session_.MouseMove(list, 10, (y + toY) / 2);
    session_.MouseMove(list, 10, toY);
    session_.MouseUp(list, 10, toY);
    Pump();
  }
  static int ItemHeight(HWND d) { return static_cast<int>(SendDlgItemMessage(d, kKeyList, LB_GETITEMHEIGHT, 0, 0)); }
};

TEST_F(SortDialogTest, KeysWithTheirSettingsMakeTheSortClause) {
  Open();
  dialogs_.On("SORT").Do([](HWND d) {
    EXPECT_TRUE(IsChecked(d, 351));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 360)));
    // The field box starts empty, so the tests write the field into it themselves.
    EXPECT_EQ(TextOf(d, 344), "") << "the field list is not chosen from";
    SetDlgItemText(d, 344, "NAME[");
    ClickNow(d, 350);
    CommandNow(d, 354);
    // A line of the list is the key's settings, a tab and the field; 350 contributes the L.
    EXPECT_EQ(ListLines(d), std::vector<std::string>{"L[\tNAME["});
    EXPECT_FALSE(IsChecked(d, 350)) << "the settings start again after a key";
    SetDlgItemText(d, 344, "DATUM[");
    // This choice rules out 348 and 349, which are disabled with it. Together with 347 it gives
    // the settings DC[ in the clause.
    ClickNow(d, 352);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 348)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 349)));
    ClickNow(d, 347);
    CommandNow(d, 354);
    // The second key is in the global list as soon as it is added, before OK is pressed.
    EXPECT_EQ(SortKeyCount, 2);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
  }).Press(IDOK);
  Command(kSortCommand);
  EXPECT_STREQ(SelectionSortClause, "{SORT :L[ NAME[ :DC[ DATUM[}");
  EXPECT_EQ(CommandText(), "{SORT :L[ NAME[ :DC[ DATUM[}");
  // The keys stay for the next opening, the first one shown.
  dialogs_.On("SORT").Press(IDCANCEL);
  Command(kSortCommand);
  // A record of the controls as the dialog opened, which can still be read after the dialog has
  // closed.
  const auto& view = dialogs_.Last("SORT").atInit;
  EXPECT_EQ(view.Control(kKeyList)->items.size(), 2u);
  EXPECT_EQ(view.Control(kKeyList)->selection, 0);
  EXPECT_EQ(view.Text(344), "NAME[");
  EXPECT_EQ(view.Control(350)->check, 1);
}

TEST_F(SortDialogTest, TheDocumentsFirstWordNeedsNoFieldAndANumberTakesAWidth) {
  Open();
  dialogs_.On("SORT").Do([](HWND d) {
    ChooseNow(d, 341, 2);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 344)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    ClickNow(d, 347);
  }).Press(IDOK);
  Command(kSortCommand);
  // Without a field the blank after the settings remains, directly before the closing brace.
  EXPECT_STREQ(SelectionSortClause, "{SORT :DF }");
  // No key was added with 354; OK took the settings shown as the only key.
  EXPECT_EQ(SortKeyCount, 1);

  // OK kept the key of the first opening, so it is removed to let the second one start with an
  // empty list.
  SetKeys({});
  dialogs_.On("SORT").Do([](HWND d) {
    ChooseNow(d, 341, 1);
    SetDlgItemText(d, 344, "BETRAG[");
    ClickNow(d, 353);
    // Choosing 353 fills the width box with 9.
    EXPECT_EQ(TextOf(d, 360), "9");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 349)));
    // The text is set as a whole, not typed, and the letter is still taken out: "1x2" becomes
    // "12", the width in :AR12.
    TypeInto(d, 360, "1x2");
    EXPECT_EQ(TextOf(d, 360), "12");
  }).Press(IDOK);
  Command(kSortCommand);
  EXPECT_STREQ(SelectionSortClause, "{SORT :AR12 BETRAG[}");
}

TEST_F(SortDialogTest, LimitsTheListToTenKeysAndTheClauseTo179Characters) {
  Open();
  std::vector<std::string> fields;
  // Each field has 29 characters and takes 33 in the clause with " :[ " before it. With "{SORT"
  // and "}" five keys make 6 + 5 * 33 = 171 characters and six would make 204, so the keys A to E
  // fit and F does not.
  for (int i = 0; i < 10; ++i) fields.push_back(std::string(28, static_cast<char>('A' + i)) + "[");
  SetKeys(fields);
  dialogs_.On("SORT").Do([&](HWND d) {
    SetDlgItemText(d, 344, "ORT[");
    CommandNow(d, 354);
    ASSERT_EQ(Refusals().size(), 1u);
    EXPECT_EQ(Refusals()[0], "Die Sortierungsliste darf nicht mehr als 10 Eintr\xe4ge enthalten");
    EXPECT_EQ(SortKeyCount, 10);
    // Drops the refusal of the eleventh key, so that the first box read after OK is the one about
    // the clause's length.
    boxes_.Clear();
  }).Press(IDOK);
  Command(kSortCommand);
  ASSERT_FALSE(Refusals().empty());
  EXPECT_EQ(Refusals()[0], "Die Abfrage \xfc" "berschreitet 180 Zeichen.\n Abfrage bitte k\xfcrzen");
  const std::string clause = SelectionSortClause;
  EXPECT_LE(clause.size(), 179u);
  // The brace still closes the clause when keys have been left out.
  EXPECT_EQ(clause.back(), '}');
  EXPECT_NE(clause.find("EEEE"), std::string::npos);
  EXPECT_EQ(clause.find("FFFF"), std::string::npos) << "the keys from the first that does not fit are left out";
}

TEST_F(SortDialogTest, AnEmptySortAsksAndAFieldWithoutKeysBecomesTheKey) {
  Open();
  boxes_.Answer(IDNO);
  dialogs_.On("SORT").Do([&](HWND d) {
    // OK is disabled while there is neither a key nor a field, so the command is sent directly.
    // The answer No keeps the dialog open.
    CommandNow(d, IDOK);
    ASSERT_TRUE(IsWindow(d));
    EXPECT_EQ(boxes_.Last().text, "Sortierung nicht angegeben oder gel\xf6scht.\nIst dies so in Ordnung?");
    EXPECT_EQ(boxes_.Last().icon(), static_cast<UINT>(MB_ICONQUESTION));
    SetDlgItemText(d, 344, "ORT[");
  }).Press(IDOK);
  Command(kSortCommand);
  // The field alone became a key with the settings the dialog starts with.
  EXPECT_STREQ(SelectionSortClause, "{SORT :[ ORT[}");
  // Without this the key just kept would make the next sort non-empty, and the question would not
  // come.
  SetKeys({});
  boxes_.Clear();
  boxes_.Answer(IDYES);
  dialogs_.On("SORT").Press(IDOK);
  Command(kSortCommand);
  EXPECT_STREQ(SelectionSortClause, "");
  EXPECT_EQ(CommandText(), "<none>") << "an empty sort runs nothing";
}

TEST_F(SortDialogTest, ButtonsMoveReplaceAndDeleteKeys) {
  Open();
  SetKeys({"A[", "B[", "C["});
  dialogs_.On("SORT").Do([&](HWND d) {
    SendDlgItemMessage(d, kKeyList, LB_SETCURSEL, 2, 0);
    // LB_SETCURSEL sends no notification to the dialog, so the test sends the one a user's choice
    // would cause.
    CommandNow(d, kKeyList, LBN_SELCHANGE);
    EXPECT_EQ(TextOf(d, 344), "C[");
    // 365 moves the selected key up one place and the selection goes with it, so pressing it again
    // would move the same key.
    CommandNow(d, 365);
    EXPECT_EQ(KeyFields(), (std::vector<std::string>{"A[", "C[", "B["}));
    EXPECT_EQ(Selected(d), 1);
    // The first press brings C[ back to the end; the second finds it already last and changes
    // nothing.
    CommandNow(d, 366);
    CommandNow(d, 366);
    EXPECT_EQ(KeyFields(), (std::vector<std::string>{"A[", "B[", "C["}));
    // Replace the selected key with the field and settings shown.
    SendDlgItemMessage(d, kKeyList, LB_SETCURSEL, 0, 0);
    CommandNow(d, kKeyList, LBN_SELCHANGE);
    SetDlgItemText(d, 344, "X[");
    ClickNow(d, 347);
    CommandNow(d, 355);
    EXPECT_EQ(ListLines(d)[0], "D[\tX[");
    // With the focus in the list the shared button deletes.
    SendDlgItemMessage(d, kKeyList, LB_SETCURSEL, 1, 0);
    // Button 354 adds or deletes depending on where the focus is, so the focus has to be in the
    // list before the command is sent.
    SetFocus(GetDlgItem(d, kKeyList));
    Pump();
    EXPECT_EQ(TextOf(d, 354), "&L\xf6schen");
    CommandNow(d, 354);
    EXPECT_EQ(KeyFields(), (std::vector<std::string>{"X[", "C["}));
    SetFocus(GetDlgItem(d, 344));
    Pump();
    EXPECT_EQ(TextOf(d, 354), "Hin&zuf\xfcgen");
    // A double click on a key deletes it.
    HWND list = GetDlgItem(d, kKeyList);
    const int h = ItemHeight(d);
    // The first line is X[ here, so only C[ is left.
    session_.DoubleClick(list, 10, h / 2);
    Pump();
    EXPECT_EQ(KeyFields(), (std::vector<std::string>{"C["}));
    CommandNow(d, 367);
    EXPECT_EQ(SortKeyCount, 0);
    EXPECT_TRUE(ListLines(d).empty());
  }).Press(IDCANCEL);
  Command(kSortCommand);
  // The dialog was closed with Cancel, yet the list stays empty: changes to the keys are not taken
  // back.
  EXPECT_EQ(SortKeyCount, 0) << "removing all keys empties the kept keys too";
}

TEST_F(SortDialogTest, DraggingAKeyMovesItToTheBoundaryNearestThePointer) {
  Open();
  SetKeys({"A[", "B[", "C["});
  dialogs_.On("SORT").Do([&](HWND d) {
    const int h = ItemHeight(d);
    ASSERT_GT(h, 0);
    // Two pixels above the end of the third line the nearest boundary is the one after C[. With A[
    // taken out of the front, it lands at index 2.
    Drag(d, 0, 3 * h - 2);  // below the last key: after it
    EXPECT_EQ(KeyFields(), (std::vector<std::string>{"B[", "C[", "A["}));
    EXPECT_EQ(ListLines(d), (std::vector<std::string>{"[\tB[", "[\tC[", "[\tA["}));
    EXPECT_EQ(Selected(d), 2);
    EXPECT_EQ(TextOf(d, 344), "A[");
    Drag(d, 2, h / 4);  // onto the gap above the first key
    EXPECT_EQ(KeyFields(), (std::vector<std::string>{"A[", "B[", "C["}));
    EXPECT_EQ(Selected(d), 0);
    // A move inside the pressed line is a click, not a drag.
    Drag(d, 1, h + h / 2 + 2);
    EXPECT_EQ(KeyFields(), (std::vector<std::string>{"A[", "B[", "C["}));
    EXPECT_EQ(Selected(d), 1);
    EXPECT_FALSE(GetCapture()) << "the drag lets the mouse go";
  }).Press(IDOK);
  Command(kSortCommand);
  EXPECT_STREQ(SelectionSortClause, "{SORT :[ A[ :[ B[ :[ C[}");
}

TEST_F(SortDialogTest, TheDropMarkIsInvertedSoThatDrawingItTwiceErasesIt) {
  Open();
  dialogs_.On("SORT").Do([&](HWND d) {
    HWND list = GetDlgItem(d, kKeyList);
    // Finishes any pending painting first, so that only the mark can change the pixels compared
    // below.
    UpdateWindow(list);
    const COLORREF before = support::HeadlessSession::ClientPixel(list, 20, 20);
    const COLORREF tickBefore = support::HeadlessSession::ClientPixel(list, 1, 22);
    HDC dc = GetDC(list);
    DrawSortListDropMark(dc, 20, 100, DropMarkKind::Between, 16);
    EXPECT_NE(support::HeadlessSession::ClientPixel(list, 20, 20), before);
    EXPECT_NE(support::HeadlessSession::ClientPixel(list, 1, 22), tickBefore) << "the tick reaches below";
    EXPECT_EQ(support::HeadlessSession::ClientPixel(list, 20, 24), before) << "the bar is 3 pixels high";
    // The same arguments as before are needed: the second inversion restores a pixel only where
    // the first one changed it.
    DrawSortListDropMark(dc, 20, 100, DropMarkKind::Between, 16);
    EXPECT_EQ(support::HeadlessSession::ClientPixel(list, 20, 20), before);
    EXPECT_EQ(support::HeadlessSession::ClientPixel(list, 1, 22), tickBefore);
    ReleaseDC(list, dc);
  }).Press(IDCANCEL);
  Command(kSortCommand);
}

}  // namespace
