// The show dialog SHOW: the documents holding a word or phrase, shown as
// the stretch of text around each hit (or the first unit of each
// document), written as a {SHOW} command with its hit and layout prefixes.
// The settings part below the marker 30200 opens collapsed unless the last
// clause used it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "querydlg/clause_dialogs.h"
#include "querydlg/query_common.h"
#include "shell/frame.h"
#include "shell/settings.h"

// The dialog translates its controls into a ShowValues and then into ShowQueryClause on OK, and
// sets the controls from that clause when it reopens. SHOWMSGPROC hands messages to InitShow,
// OnCommand, OnOk and OnCancel, which share the remembered word, count and collapse state.
// Choosing "contains" stores the count "0", which OnFirstUnit later uses to find that choice
// again. ShowOkFlag tells the launching command whether the dialog was confirmed.
WORD ShowOkFlag = 0;

namespace {

constexpr int kFirstUnitBox = 362;
constexpr int kWordCombo = 363;
// CheckRadioButton clears every id from the first to the last it is given, so these four must stay
// consecutive, with words lowest and paragraphs highest.
constexpr int kWordsButton = 364, kLinesButton = 365, kSentencesButton = 366, kParagraphsButton = 367;
constexpr int kCountEdit = 369;
// Also one consecutive radio range, from before to contains.
constexpr int kBeforeButton = 371, kEitherButton = 372, kAfterButton = 373, kContainsButton = 374;
constexpr int kReformatBox = 375;
constexpr int kAllHitsBox = 376;
constexpr int kFuzzyBox = 377;
constexpr int kSettingsButton = 30100;
constexpr int kMarker = 30200;
constexpr int kHelpButton = 11000;
constexpr DWORD kHelpContext = 3100;
constexpr int kShowWordLimit = 69;

// Remembered between openings.
char gShowCount[3] = "1";
// Changed on OK only when a word was searched, so a first-unit search keeps the earlier word for
// later.
std::string gShowWord;
// True only while the settings part is hidden; within one opening it can be expanded but not
// hidden again.
bool gCollapsed = false;

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// Words is the answer when none of the other three is checked.
char UnitOf(HWND dialog) {
  if (Checked(dialog, kLinesButton)) return 'L';
  if (Checked(dialog, kSentencesButton)) return 'S';
  if (Checked(dialog, kParagraphsButton)) return 'P';
  return 'W';
}

int UnitButton(char unit) {
  switch (unit) {
    case 'L': return kLinesButton;
    case 'S': return kSentencesButton;
    case 'P': return kParagraphsButton;
    default: return kWordsButton;
  }
}

int DirectionButton(ShowDirection d) {
  switch (d) {
    case ShowDirection::Before: return kBeforeButton;
    case ShowDirection::Either: return kEitherButton;
    case ShowDirection::Contains: return kContainsButton;
    // After leaves the switch and shares the final return with any value outside the enumeration.
    case ShowDirection::After: break;
  }
  return kAfterButton;
}

ShowDirection DirectionOf(HWND dialog) {
  if (Checked(dialog, kBeforeButton)) return ShowDirection::Before;
  if (Checked(dialog, kEitherButton)) return ShowDirection::Either;
  if (Checked(dialog, kContainsButton)) return ShowDirection::Contains;
  return ShowDirection::After;
}

void EnableWordControls(HWND dialog, bool on) {
  for (int id : {kWordCombo, kCountEdit, kBeforeButton, kEitherButton, kAfterButton, kFuzzyBox}) Enable(dialog, id, on);
  // "Contains" has no use with single words, so switching the group on still leaves it disabled
  // while the unit is words.
  Enable(dialog, kContainsButton, on && UnitOf(dialog) != 'W');
}

// A stored "0" is shown as 1. In a single-line edit the new text raises EN_CHANGE, and
// OnCountChange then stores that 1 as well.
void ShowCount(HWND dialog) {
  const char* count = std::atoi(gShowCount) == 0 ? "1" : gShowCount;
  SetDlgItemText(dialog, kCountEdit, count);
}

// Defaults are set first and then overridden from the last clause. The word and count come from
// the remembered variables, not from the parsed clause.
void InitShow(HWND dialog) {
  CenterQueryDialog(dialog);
  SendDlgItemMessage(dialog, kWordCombo, CB_LIMITTEXT, kShowWordLimit, 0);
  FillHistoryCombo(dialog, kWordCombo);
  SendDlgItemMessage(dialog, kCountEdit, EM_LIMITTEXT, 2, 0);
  CheckRadioButton(dialog, kWordsButton, kParagraphsButton, kWordsButton);
  CheckRadioButton(dialog, kBeforeButton, kContainsButton, kAfterButton);
  CheckDlgButton(dialog, kAllHitsBox, BST_CHECKED);
  Enable(dialog, kContainsButton, false);
  SetDlgItemText(dialog, kCountEdit, gShowCount);

  bool usedSettings = false;
  if (ShowQueryClause[0]) {
    ShowValues v = ParseShowClause(ShowQueryClause);
    CheckDlgButton(dialog, kAllHitsBox, v.allHits ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kReformatBox, v.reformat ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kFirstUnitBox, v.firstUnit ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kFuzzyBox, v.fuzzy ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dialog, kWordsButton, kParagraphsButton, UnitButton(v.unit));
    Enable(dialog, kContainsButton, v.unit != 'W');
    CheckRadioButton(dialog, kBeforeButton, kContainsButton, DirectionButton(v.direction));
    if (v.direction == ShowDirection::Contains) {
      // Emptying the box leaves gShowCount as it is, because OnCountChange ignores an empty text.
      SetDlgItemText(dialog, kCountEdit, "");
      Enable(dialog, kCountEdit, false);
    }
    usedSettings = v.reformat;
  }
  const bool firstUnit = Checked(dialog, kFirstUnitBox);
  if (firstUnit) {
    EnableWordControls(dialog, false);
    SetDlgItemText(dialog, kWordCombo, "");
    // A first-unit search needs no word, so OK is available at once.
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
  } else {
    bool ok = false;
    if (!gShowWord.empty()) {
      SetDlgItemText(dialog, kWordCombo, gShowWord.c_str());
      ok = true;
    }
    EnableWindow(GetDlgItem(dialog, IDOK), ok ? TRUE : FALSE);
  }
  // Only first unit and reformat count as used settings. The dialog then opens at full size, and
  // the settings button is disabled because nothing is left to expand.
  if (firstUnit || usedSettings) {
    gCollapsed = false;
    Enable(dialog, kSettingsButton, false);
  } else {
    gCollapsed = true;
    SetDialogCollapsed(TRUE, dialog, GetDlgItem(dialog, kMarker));
  }
}

// Runs on each change of the count. Typing x after 1 gives "1x": the posted backspace removes the
// x, and the return before the store keeps the last valid count.
void OnCountChange(HWND dialog) {
  std::string count = DialogText(dialog, kCountEdit, 2);
  std::size_t bad = count.find_first_not_of("0123456789");
  if (bad != std::string::npos) {
    if (!Checked(dialog, kContainsButton) && !Checked(dialog, kFirstUnitBox)) RefusalBeep();
    PostMessage(GetDlgItem(dialog, kCountEdit), WM_KEYDOWN, VK_BACK, 0);
    return;
  }
  // Copies at most 2 characters, so the third byte stays the terminator. An empty text is skipped
  // because "contains" and first unit clear the box while the stored count must survive.
  if (!count.empty()) std::strncpy(gShowCount, count.c_str(), sizeof gShowCount - 1);
}

// Ticking the box clears only the controls; unticking fills them again from gShowWord and
// gShowCount.
void OnFirstUnit(HWND dialog) {
  if (Checked(dialog, kFirstUnitBox)) {
    SetDlgItemText(dialog, kWordCombo, "");
    SetDlgItemText(dialog, kCountEdit, "");
    EnableWordControls(dialog, false);
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    return;
  }
  EnableWordControls(dialog, true);
  // With sentences and "contains" chosen, gShowCount is "0", so unticking selects "contains"
  // again. Any other direction comes back as after.
  bool contains = std::atoi(gShowCount) == 0 && UnitOf(dialog) != 'W';
  CheckRadioButton(dialog, kBeforeButton, kContainsButton, contains ? kContainsButton : kAfterButton);
  if (contains) {
    // Must follow EnableWordControls, which has just enabled the count box.
    Enable(dialog, kCountEdit, false);
  } else {
    ShowCount(dialog);
  }
  SetDlgItemText(dialog, kWordCombo, gShowWord.c_str());
  EnableWindow(GetDlgItem(dialog, IDOK), gShowWord.empty() ? FALSE : TRUE);
}

void OnOk(HWND dialog) {
  ShowValues v;
  v.firstUnit = Checked(dialog, kFirstUnitBox);
  std::string word = DialogText(dialog, kWordCombo, kShowWordLimit);
  // A refusal returns before anything is stored and leaves the dialog open.
  if (!v.firstUnit && word.empty()) {
    ShowRefusal(dialog, "Wort oder Ausdruck erforderlich", kWordCombo);
    return;
  }
  v.allHits = Checked(dialog, kAllHitsBox);
  v.reformat = Checked(dialog, kReformatBox);
  v.unit = UnitOf(dialog);
  v.direction = DirectionOf(dialog);
  v.fuzzy = Checked(dialog, kFuzzyBox);
  v.word = word;
  // The box is empty under "contains", so the count is written as 0 here; in the other directions
  // an empty box means 1.
  if (v.direction == ShowDirection::Contains) {
    v.count.assign(1, '0');
  } else {
    std::string count = DialogText(dialog, kCountEdit, 2);
    v.count = count.empty() ? "1" : count;
  }
  StoreClause(ShowQueryClause, sizeof ShowQueryClause, BuildShowClause(v));
  if (!v.firstUnit) gShowWord = word;
  // The launching command reads this flag instead of the dialog result, so it is set before the
  // dialog ends.
  ShowOkFlag = 1;
  // EndClauseDialog empties the combo, so the word has to be read before this. A first-unit search
  // adds nothing to the history.
  EndClauseDialog(dialog, kWordCombo, 1, !v.firstUnit);
}

void OnCancel(HWND dialog) {
  ShowOkFlag = 0;
  EndClauseDialog(dialog, kWordCombo, 0, false);
}

void OnCommand(HWND dialog, WPARAM id, WORD notify) {
  switch (id) {
    case kSettingsButton:
      if (gCollapsed) {
        gCollapsed = false;
        SetDialogCollapsed(FALSE, dialog, GetDlgItem(dialog, kMarker));
        Enable(dialog, kSettingsButton, false);
      }
      return;
    case kWordCombo:
      // At this notification the edit part does not yet show the chosen entry, so its text is not
      // tested. The list holds no empty entries, so a selection is enough to enable OK.
      if (notify == CBN_SELCHANGE) EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
      if (notify == CBN_EDITCHANGE)
        EnableWindow(GetDlgItem(dialog, IDOK), DialogText(dialog, kWordCombo, kShowWordLimit).empty() ? FALSE : TRUE);
      return;
    case kCountEdit:
      if (notify == EN_CHANGE) OnCountChange(dialog);
      return;
    case kWordsButton:
      // Words and "contains" exclude each other, so the direction falls back to after and the
      // count box returns, showing 1 for a stored "0".
      if (Checked(dialog, kContainsButton)) {
        CheckRadioButton(dialog, kBeforeButton, kContainsButton, kAfterButton);
        Enable(dialog, kCountEdit, true);
        ShowCount(dialog);
      }
      Enable(dialog, kContainsButton, false);
      return;
    case kLinesButton:
    case kSentencesButton:
    case kParagraphsButton:
      // While first unit is ticked "contains" stays disabled; EnableWordControls decides again
      // when the tick is removed.
      if (!Checked(dialog, kFirstUnitBox)) Enable(dialog, kContainsButton, true);
      return;
    case kBeforeButton:
    case kEitherButton:
    case kAfterButton:
      // Undoes what "contains" did to the count box.
      Enable(dialog, kCountEdit, true);
      ShowCount(dialog);
      return;
    case kContainsButton:
      // Stored directly, because emptying the box stores nothing.
      std::strcpy(gShowCount, "0");
      SetDlgItemText(dialog, kCountEdit, "");
      Enable(dialog, kCountEdit, false);
      return;
    case kFirstUnitBox:
      OnFirstUnit(dialog);
      return;
    default:
      return;
  }
}

}  // namespace

// The step table is constant and shared by every opening. The dialog's state lives in file-level
// variables, so no destroy step is given and the init parameter is ignored.
BOOL SHOWMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr QueryDialogSteps kSteps{
      .helpContext = kHelpContext,
      .helpButton = kHelpButton,
      .init = [](HWND d, LPARAM) { InitShow(d); },
      .ok = OnOk,
      .cancel = OnCancel,
      .command = OnCommand};
  return QueryDialogMessage(dialog, message, wParam, lParam, kSteps);
}
