// The vicinity dialog (see vicinity_dialog.h): the clause and the
// estimate's query as text, and the dialog procedure with its kept state.
#include "querydlg/vicinity_dialog.h"

#include <cstdio>
#include <cstring>

#include "querydlg/dialog_controls.h"
#include "querydlg/query_common.h"
#include "querydlg/word_list_dialog.h"
#include "shell/frame.h"

// Lets the user describe two words that must stand near each other, or one word in the first unit,
// and writes the choice as a VIC clause. The values live in gVicinityDialogState and outlast the
// dialog: OnInit puts them into the controls, the Choose functions adjust them while the user
// clicks, and StoreControls reads the controls back. OnOk stores, builds the clause into
// VicinityQueryClause and extends the search history, while OnCancel puts back a few saved
// choices. Setting the distance text raises a change notification, so check marks must be set
// before that text.
WORD VicinityDialogOk = 0;

namespace {

using namespace dialog_controls;

enum : int {
  kFirstCombo = 385,
  kFirstWordList = 891,
  kFirstFuzzy = 402,
  kFirstPrompt = 400,
  kDistanceLabel = 391,
  kDistance = 392,
  kUnitWords = 387,
  kUnitLines = 388,
  kUnitSentences = 389,
  kUnitParagraphs = 390,
  kBefore = 394,
  kEither = 395,
  kAfter = 396,
  kSameUnit = 397,
  kSecondLabel = 380,
  kSecondCombo = 386,
  kSecondWordList = 892,
  kSecondFuzzy = 403,
  kSecondPrompt = 401,
  kTypeWord = 381,
  kTypeFirstUnit = 382,
  kOutputDocument = 383,
  kOutputUnit = 384,
  kSettingsButton = 30100,
  kMarker = 30200,
  kHelp = 12000,
};
constexpr DWORD kVicinityHelp = 3150;
constexpr int kWordReadLimit = 79;

// What Cancel puts back.
struct SavedChoices {
  char unit = 'W';
  bool output = false;
  char direction = 'A';
};
// State of the current opening, as opposed to the values in gVicinityDialogState, which carry over
// to the next one.
struct VicinityDialog {
  SavedChoices saved;
  bool changedInDialog = false;  // a unit or distance was changed since opening
};
VicinityDialog gVic;

VicinityReloadValues& Values() { return gVicinityDialogState.values; }


// The counterpart of CheckedUnit; an unknown or zero unit counts as words.
int UnitButton(char unit) {
  switch (unit) {
    case 'L': return kUnitLines;
    case 'S': return kUnitSentences;
    case 'P': return kUnitParagraphs;
    default: return kUnitWords;
  }
}
int DirectionButton(char direction) {
  switch (direction) {
    case 'B': return kBefore;
    case 'E': return kEither;
    default: return kAfter;
  }
}
// Looks at the first character alone, so "05" also counts as zero, just as BuildVicinityClause
// writes "0" for it.
bool DistanceIsZero(const std::string& distance) { return distance.empty() || distance[0] == '0'; }
int DistanceValue(const std::string& distance) { return std::atoi(distance.c_str()); }

}  // namespace

// Brackets keep a phrase together as one term: "red wine" becomes "[red wine]". A single character
// is returned unchanged, even a blank.
std::string BracketVicinityWord(const std::string& word) {
  if (word.size() > 1 && word.find(' ') != std::string::npos) return "[" + word + "]";
  return word;
}

// The letters after the colon have a fixed order. The words "red" and "wine" with distance "3",
// unit W and direction A give "red {VIC :3WA wine}". In the first-unit form, unit S with output on
// gives "red {VIC :FSO}", and distance, direction and second word are left out.
std::string BuildVicinityClause(const VicinityReloadValues& v) {
  std::string c;
  if (v.firstFuzzy) c += "{FUZZY} ";
  c += BracketVicinityWord(v.first);
  c += " {VIC :";
  if (v.firstLine) {
    c += 'F';
  } else {
    const std::string distance = v.distance.substr(0, std::min<std::size_t>(v.distance.size(), 2));
    c += !distance.empty() && distance[0] == '0' ? std::string("0") : distance;
  }
  c += v.unit ? v.unit : 'W';
  if (v.firstLine) {
    if (v.output) c += 'O';
    return c + "}";
  }
  // A direction of 0 means the same unit and adds no letter, as in "red {VIC :0S wine}".
  if (v.direction == 'B' || v.direction == 'E' || v.direction == 'A') c += v.direction;
  if (v.output) c += 'O';
  if (v.secondFuzzy) c += 'Z';
  c += ' ';
  c += BracketVicinityWord(v.second);
  return c + "}";
}

// The estimate looks for the words without regard to their distance, so "red" and "wine" give "red
// wine". Fuzzy words are left out; if both are fuzzy the result is empty, which RefreshEstimate
// turns into -1 instead of counting.
std::string BuildVicinityCountQuery(const VicinityReloadValues& v) {
  if (v.first.empty() && v.second.empty() && !v.firstLine) return std::string();
  std::string q;
  if (!v.firstFuzzy) q += BracketVicinityWord(v.first);
  if (!v.secondFuzzy) q += " " + BracketVicinityWord(v.second);
  return q;
}

// The blanks on both sides are part of the result: the leading one separates the word from the
// caption before it, and SelectedUnitButtonText removes the trailing one.
const char* VicinityUnitWord(char unit) {
  switch (unit) {
    case 'L': return " Zeile ";
    case 'S': return " Satz ";
    case 'P': return " Absatz ";
    default: return " Wort ";
  }
}

std::string FirstUnitButtonText(char unit) { return std::string("1.") + VicinityUnitWord(unit); }

std::string SameUnitButtonText(char unit) {
  if (unit == 'W' || unit == 0) return "&Im gleichen Wort";
  return std::string("Beides &in: ") + VicinityUnitWord(unit);
}

std::string SelectedUnitButtonText(char unit, bool plural) {
  std::string word = VicinityUnitWord(unit);
  // Drops the trailing blank so that the plural ending joins the word directly.
  word.pop_back();
  return "Aus&gew\xe4hlt:" + word + (plural ? "s " : "");
}

namespace {

char CheckedUnit(HWND d) {
  if (Checked(d, kUnitLines)) return 'L';
  if (Checked(d, kUnitSentences)) return 'S';
  if (Checked(d, kUnitParagraphs)) return 'P';
  return 'W';
}

// Returns 0 when none of the three is checked, which is the case while the same-unit button is
// chosen.
char CheckedDirection(HWND d) {
  if (Checked(d, kBefore)) return 'B';
  if (Checked(d, kEither)) return 'E';
  if (Checked(d, kAfter)) return 'A';
  return 0;
}

bool FirstUnitType(HWND d) { return Checked(d, kTypeFirstUnit); }

// Rewrites the captions that name the unit. It reads unit and distance from the controls and not
// from Values(), so it must run after the buttons were checked.
void UpdateUnitTexts(HWND d) {
  const char unit = CheckedUnit(d);
  SetDlgItemText(d, kTypeFirstUnit, FirstUnitButtonText(unit).c_str());
  SetDlgItemText(d, kSameUnit, SameUnitButtonText(unit).c_str());
  const int distance = DistanceValue(DialogText(d, kDistance, 2));
  const bool plural = distance > 1 || (gVic.changedInDialog && CheckedDirection(d) == 'E');
  SetDlgItemText(d, kOutputUnit, SelectedUnitButtonText(unit, plural).c_str());
}

void EnableUnits(HWND d, bool on) {
  for (int id : {kUnitWords, kUnitLines, kUnitSentences, kUnitParagraphs}) Enable(d, id, on);
}

void EnableDirections(HWND d, bool on) {
  for (int id : {kBefore, kEither, kAfter}) Enable(d, id, on);
}

void CheckDirection(HWND d, char direction) {
  for (int id : {kBefore, kEither, kAfter, kSameUnit}) Check(d, id, false);
  if (direction) Check(d, DirectionButton(direction), true);
  else Check(d, kSameUnit, true);
}

// A first word is needed in both forms; the second may be missing just when the first unit is
// chosen.
bool OkCondition(HWND d) {
  const bool first = !DialogText(d, kFirstCombo, kWordReadLimit).empty();
  const bool second = !DialogText(d, kSecondCombo, kWordReadLimit).empty();
  return first && (second || FirstUnitType(d));
}

void UpdateOk(HWND d) { Enable(d, IDOK, OkCondition(d)); }

// The dialog's values as the controls show them now.
void StoreControls(HWND d) {
  VicinityReloadValues& v = Values();
  v.first = DialogText(d, kFirstCombo, kWordReadLimit);
  v.firstFuzzy = Checked(d, kFirstFuzzy);
  v.firstLine = FirstUnitType(d);
  // While the first unit is chosen, the second word, distance and direction controls are blank.
  // Skipping them keeps the earlier values, so ChooseWordType can show them again.
  if (!v.firstLine) {
    v.second = DialogText(d, kSecondCombo, kWordReadLimit);
    v.distance = Checked(d, kSameUnit) ? std::string("0") : DialogText(d, kDistance, 2);
    v.direction = CheckedDirection(d);
  }
  v.secondFuzzy = Checked(d, kSecondFuzzy);
  v.unit = CheckedUnit(d);
  v.output = Checked(d, kOutputUnit);
}

// Does nothing without a word index or while OK is disabled, as there is no complete query to
// count. Otherwise it stores the controls first, so Values() changes here even before OK.
void RefreshEstimate(HWND d) {
  if (!FileHasWordIndex() || !IsWindowEnabled(Item(d, IDOK))) return;
  StoreControls(d);
  const std::string query = BuildVicinityCountQuery(Values());
  ShowHitEstimate(d, query.empty() ? -1 : CountQueryHits(query));
}

void ChooseSameUnit(HWND d) {
  for (int id : {kBefore, kEither, kAfter}) Check(d, id, false);
  // Must be checked before the distance text is set below: OnDistanceChange ignores the
  // notification when it finds this button checked.
  Check(d, kSameUnit, true);
  Enable(d, kDistance, false);
  Enable(d, kDistanceLabel, false);
  Enable(d, kUnitWords, false);
  Values().distance = "0";
  SetDlgItemText(d, kDistance, "0");
}

// Brings the second word and its settings back from Values() after the first-unit form, and
// decides between same unit and a direction by whether the kept distance is zero.
void ChooseWordType(HWND d) {
  VicinityReloadValues& v = Values();
  Check(d, kTypeWord, true);
  Check(d, kTypeFirstUnit, false);
  EnableDirections(d, true);
  Enable(d, kOutputDocument, true);
  Enable(d, kOutputUnit, true);
  for (int id : {kSecondLabel, kSecondCombo, kSecondFuzzy}) Enable(d, id, true);
  if (FileHasWordIndex()) Enable(d, kSecondWordList, true);
  SetDlgItemText(d, kSecondCombo, v.second.c_str());
  Enable(d, kSameUnit, CheckedUnit(d) != 'W');
  if (DistanceIsZero(v.distance)) {
    EnableUnits(d, true);
    // Comes after EnableUnits because it disables the words button again, which does not go with
    // the same unit.
    ChooseSameUnit(d);
  } else {
    SetDlgItemText(d, kDistance, v.distance.c_str());
    CheckDirection(d, v.direction ? v.direction : 'A');
    Enable(d, kDistance, true);
    Enable(d, kDistanceLabel, true);
    EnableUnits(d, true);
  }
}

void ChooseFirstUnitType(HWND d) {
  VicinityReloadValues& v = Values();
  // Saves the second half before it is blanked. Once the form is active its controls are empty and
  // disabled, and a second click would overwrite the kept values with nothing; the enabled combo
  // shows that the form is not active yet, even if the button is already checked.
  if (!FirstUnitType(d) || IsWindowEnabled(Item(d, kSecondCombo))) {
    v.second = DialogText(d, kSecondCombo, kWordReadLimit);
    if (!Checked(d, kSameUnit)) v.distance = DialogText(d, kDistance, 2);
    v.direction = CheckedDirection(d);
  }
  Check(d, kTypeWord, false);
  // Set before the distance is emptied, so that OnDistanceChange returns at once and the kept
  // distance survives.
  Check(d, kTypeFirstUnit, true);
  Check(d, kOutputDocument, true);
  Check(d, kOutputUnit, false);
  for (int id : {kBefore, kEither, kAfter, kSameUnit}) Check(d, id, false);
  // The distance and the second word show nothing while the first unit is
  // chosen; OK writes "F" in place of a distance.
  SetDlgItemText(d, kDistance, "");
  SetDlgItemText(d, kSecondCombo, "");
  for (int id : {kSecondLabel, kSecondCombo, kSecondFuzzy, kSecondWordList, kDistance,
                 kDistanceLabel, kBefore, kEither, kAfter, kSameUnit, kOutputUnit})
    Enable(d, id, false);
  EnableUnits(d, false);
}

// Leaves the same-unit state: distance and units become available again, and a distance of zero,
// which has no direction, is raised to "1".
void ChooseDirection(HWND d, int id) {
  for (int other : {kBefore, kEither, kAfter, kSameUnit}) Check(d, other, other == id);
  Enable(d, kDistance, true);
  Enable(d, kDistanceLabel, true);
  EnableUnits(d, true);
  if (DistanceIsZero(Values().distance)) {
    Values().distance = "1";
    SetDlgItemText(d, kDistance, "1");
  }
  Values().direction = CheckedDirection(d);
  UpdateUnitTexts(d);
}

// The same unit is not offered for words or in the first-unit form. The new unit reaches Values()
// later, through StoreControls.
void ChooseUnit(HWND d, int id) {
  for (int other : {kUnitWords, kUnitLines, kUnitSentences, kUnitParagraphs}) Check(d, other, other == id);
  gVic.changedInDialog = true;
  Enable(d, kSameUnit, id != kUnitWords && !FirstUnitType(d));
  UpdateUnitTexts(d);
}

// Changes made while the first unit or the same unit is chosen come from the dialog itself and are
// ignored.
void OnDistanceChange(HWND d) {
  if (FirstUnitType(d) || Checked(d, kSameUnit)) return;
  const std::string text = DialogText(d, kDistance, 8);
  for (char c : text) {
    if (c < '0' || c > '9') {
      RefusalBeep();
      // The backspace deletes the character before the caret and so raises another EN_CHANGE,
      // which checks the remaining text. Values() keeps the last accepted distance until then.
      PostMessage(Item(d, kDistance), WM_CHAR, VK_BACK, 0);
      return;
    }
  }
  Values().distance = text;
  gVic.changedInDialog = true;
  UpdateUnitTexts(d);
}

// Without a kept word, the first history entry is offered if there is one.
void SelectWord(HWND d, int comboId, const std::string& word) {
  if (word.empty()) {
    if (SendDlgItemMessage(d, comboId, CB_GETCOUNT, 0, 0) > 0) SendDlgItemMessage(d, comboId, CB_SETCURSEL, 0, 0);
    return;
  }
  SelectOrAddText(d, comboId, word);
}

void OnInit(HWND d) {
  VicinityReloadValues& v = Values();
  gVicinityDialogState.reloaded = false;
  VicinityDialogOk = 0;
  gVic.changedInDialog = false;
  if (!v.unit) v.unit = 'W';
  // A first opening offers one word after, not the same unit.
  if (v.distance.empty() && v.first.empty() && !v.firstLine) {
    v.distance = "1";
    if (!v.direction) v.direction = 'A';
  }
  // Taken after the defaults were filled in, so Cancel restores usable choices and not the zero
  // unit of a first opening.
  gVic.saved = {v.unit, v.output, v.direction};
  CenterQueryDialog(d);
  if (!FileHasWordIndex()) {
    for (int id : {int(kEstimateFrameId), int(kEstimateLabelId), int(kFirstWordList), int(kSecondWordList)})
      ShowWindow(Item(d, id), SW_HIDE);
  }
  for (int id : {kFirstCombo, kSecondCombo}) {
    SendDlgItemMessage(d, id, CB_LIMITTEXT, kVicinityWordLimit, 0);
    FillHistoryCombo(d, id);
  }
  SendDlgItemMessage(d, kDistance, EM_LIMITTEXT, 2, 0);
  for (int id : {kFirstPrompt, kSecondPrompt}) {
    ShowWindow(Item(d, id), SW_HIDE);
    Enable(d, id, false);
  }
  // The combos must be filled before this, because an empty word selects from their entries.
  SelectWord(d, kFirstCombo, v.first);
  SelectWord(d, kSecondCombo, v.second);
  Check(d, kFirstFuzzy, v.firstFuzzy);
  Check(d, kSecondFuzzy, v.secondFuzzy);
  for (int id : {kUnitWords, kUnitLines, kUnitSentences, kUnitParagraphs}) Check(d, id, id == UnitButton(v.unit));
  Enable(d, kSameUnit, v.unit != 'W');
  Check(d, kOutputUnit, v.output);
  Check(d, kOutputDocument, !v.output);
  if (v.firstLine) {
    ChooseFirstUnitType(d);
    // ChooseFirstUnitType switches the output to the document, so the kept choice is put back.
    Check(d, kOutputUnit, v.output);
    Check(d, kOutputDocument, !v.output);
  } else {
    ChooseWordType(d);
  }
  UpdateUnitTexts(d);
  // Opens in full when a kept choice sits among the extra settings, and then the button that
  // reveals them has no use. Otherwise the dialog is collapsed at the marker control, if it has
  // one.
  if (v.firstLine || v.output) {
    Enable(d, kSettingsButton, false);
  } else if (HWND marker = Item(d, kMarker)) {
    SetDialogCollapsed(TRUE, d, marker);
  }
  UpdateOk(d);
  if (IsWindowEnabled(Item(d, IDOK)) && FileHasWordIndex()) RefreshEstimate(d);
}

void EndVicinity(HWND d, int result) {
  SendDlgItemMessage(d, kFirstCombo, CB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(d, kSecondCombo, CB_RESETCONTENT, 0, 0);
  EndDialog(d, result);
}

void OnOk(HWND d) {
  // Tested again because a change in a combo updates the button through a posted message, so its
  // state can lag behind the text.
  if (!OkCondition(d)) return;
  StoreControls(d);
  const std::string clause = BuildVicinityClause(Values());
  std::snprintf(VicinityQueryClause, kClauseBufferSize, "%s", clause.c_str());
  // The second word first, so that the first one ends up newest. An empty
  // second word (the first unit) would only push a hole into the history.
  if (!Values().second.empty() && !Values().firstLine) AddToSearchHistory(d, kSecondCombo);
  AddToSearchHistory(d, kFirstCombo);
  VicinityDialogOk = 1;
  EndVicinity(d, 1);
}

// Puts back unit, output and direction; words, distance and fuzzy flags stay as the dialog last
// stored them.
void OnCancel(HWND d) {
  VicinityReloadValues& v = Values();
  v.unit = gVic.saved.unit;
  v.output = gVic.saved.output;
  v.direction = gVic.saved.direction;
  VicinityDialogOk = 0;
  EndVicinity(d, 0);
}

void OnComboCommand(HWND d, int code) {
  if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) {
    // A selection has not reached the edit text yet while its notification
    // runs: the condition is tested once the change is in place.
    PostMessage(d, WM_USER + 121, 0, 0);
  } else if (code == CBN_KILLFOCUS && IsWindowEnabled(Item(d, IDOK))) {
    // Needed besides RefreshEstimate, which returns before storing when the file has no word
    // index.
    StoreControls(d);
    RefreshEstimate(d);
  }
}

void OnCommand(HWND d, int id, int code) {
  switch (id) {
    case kFirstCombo:
    case kSecondCombo: OnComboCommand(d, code); break;
    case kTypeWord:
      ChooseWordType(d);
      UpdateUnitTexts(d);
      UpdateOk(d);
      RefreshEstimate(d);
      break;
    case kTypeFirstUnit:
      ChooseFirstUnitType(d);
      UpdateOk(d);
      RefreshEstimate(d);
      break;
    case kBefore:
    case kEither:
    case kAfter: ChooseDirection(d, id); break;
    case kSameUnit:
      ChooseSameUnit(d);
      UpdateUnitTexts(d);
      break;
    case kUnitWords:
    case kUnitLines:
    case kUnitSentences:
    case kUnitParagraphs: ChooseUnit(d, id); break;
    case kOutputDocument:
    case kOutputUnit:
      Check(d, kOutputDocument, id == kOutputDocument);
      Check(d, kOutputUnit, id == kOutputUnit);
      break;
    case kDistance:
      if (code == EN_CHANGE) OnDistanceChange(d);
      break;
    case kFirstWordList:
    case kSecondWordList: {
      char word[kVicinityWordLimit] = {};
      if (FileHasWordIndex() && PickIndexWord(d, word, sizeof word)) {
        SetDlgItemText(d, id == kFirstWordList ? kFirstCombo : kSecondCombo, word);
        // Called directly, since text set by the program brings no edit notification from the
        // combo.
        UpdateOk(d);
      }
      break;
    }
    case kSettingsButton:
      if (HWND marker = Item(d, kMarker)) SetDialogCollapsed(FALSE, d, marker);
      Enable(d, kSettingsButton, false);
      // The button just disabled held the focus, so the keyboard needs a new target.
      SetFocus(Item(d, IDOK));
      break;
    case IDOK: OnOk(d); break;
    case IDCANCEL: OnCancel(d); break;
    case kHelp: SendMessage(d, UM_HELP, 0, 0); break;
    default: break;
  }
}

}  // namespace

BOOL VICINITYMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnInit(dialog); return TRUE;
    case WM_COMMAND: {
      OnCommand(dialog, static_cast<int>(wParam), static_cast<int>(HIWORD(lParam)));
      return TRUE;
    }
    // Posted by OnComboCommand; by now the combo's edit text holds the new selection.
    case WM_USER + 121: UpdateOk(dialog); return TRUE;
    case UM_HELP: ShowDialogHelp(dialog, kVicinityHelp); return TRUE;
    case WM_CLOSE: OnCancel(dialog); return TRUE;
    default: return FALSE;
  }
}
