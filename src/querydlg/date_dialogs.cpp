// The date dialogs' procedures (see date_dialogs.h): the day, month and
// year boxes with their spin controls (shared by the range and single-date
// dialogs, one set per date), the range, single-date and comparison
// dialogs, and the chooser DATE_SEARCH.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "querydlg/date_dialogs.h"
#include "querydlg/dialog_controls.h"
#include "querydlg/query_common.h"
#include "shell/frame.h"
#include "shell/meter_spin.h"
#include "shell/settings.h"
#include "shell/startup.h"

namespace {

using namespace dialog_controls;

// Lets the user state date conditions in a range, a single-date and a comparison dialog and writes
// each as clause text into gDateDialogState.clause. Opening a dialog fills its controls from
// gDateFields, after TakeReloadedValues has brought in a reloaded clause. Typing and spin steps
// update the date numbers and value texts at once, and OK checks them, builds the clause and ends
// with 1. gRun tells the shared handlers which dialog runs and whether the program itself is
// writing the boxes. The chooser starts one of the three and passes its result on.
enum : int {
  kFieldCombo = 316,
  kFirstOpList = 317,
  kAndBox = 325,
  kSecondOpList = 326,
  kSecondGroup = 327,
  kSecondFieldCombo = 343,
  kCount = 338,
  kDays = 339,
  kMonths = 341,
  kYears = 342,
  kHelp = 17000,
  kChooseSingle = 436,
  kChooseRange = 437,
  kChooseCompare = 449,
};

// The controls of one date.
struct SideIds {
  int explicitBox, day, month, year, spin, today, prompt, sepA, sepB;
};
constexpr SideIds kFirstIds{318, 319, 321, 323, 340, 336, 349, 345, 346};
constexpr SideIds kSecondIds{330, 331, 332, 334, 344, 337, 350, 347, 348};

enum class DateDialogKind { Range, Single, Compare };

struct DateDialogRun {
  // Set when a dialog opens and again before each command, because the handlers shared by the
  // dialogs act differently for the single-date one.
  DateDialogKind kind = DateDialogKind::Range;
  // Set while the program writes the boxes, so that their change
  // notifications are not taken for typing.
  int filling = 0;
};
DateDialogRun gRun;

// Raises the count for one scope. Setting a box's text sends its change notification at once, so
// the scope covers it. A count instead of a flag allows nesting: an inner guard goes from 1 to 2
// and back to 1, and the outer one still holds.
struct FillGuard {
  FillGuard() { ++gRun.filling; }
  ~FillGuard() { --gRun.filling; }
  FillGuard(const FillGuard&) = delete;
  FillGuard& operator=(const FillGuard&) = delete;
};

// The value text for today. It is stored instead of a date, and RestoreDate recognises it by its
// first two characters.
constexpr const char* kTodayValue = "[] ";
constexpr const char* kOperatorMessage =
    "Der vorangehende Operator mu\xdf \n den gr\xf6\xdf" "er als (>) oder den kleiner als (<) Operator enthalten ";

// Cuts the text to size - 1 characters and closes it with a zero. The length is passed along
// because a string_view need not end with one.
void Copy(char* out, std::size_t size, std::string_view text) {
  std::snprintf(out, size, "%.*s", static_cast<int>(text.size()), text.data());
}

// The day control tells the two sets apart, so the sets must not share that number.
bool IsSecond(const SideIds& ids) { return ids.day == kSecondIds.day; }
// Returns a reference into gDateFields, so a change through it is seen at once by the formatters
// and by OK.
DateSide& Side(const SideIds& ids) { return IsSecond(ids) ? gDateFields.second : gDateFields.first; }
char* ValueText(const SideIds& ids) { return IsSecond(ids) ? gDateFields.secondValue : gDateFields.firstValue; }
bool& PromptMode(const SideIds& ids) { return IsSecond(ids) ? gDateFields.promptSecond : gDateFields.promptFirst; }

// Rewrites the value text from the stored numbers. It has to follow a change of day, month or
// year, since the clause is built from this text and not from the boxes.
void WriteValueText(const SideIds& ids) {
  if (IsSecond(ids)) FormatSecondDateText(FileDateCode());
  else FormatFirstDateText(FileDateCode());
}

// A value text takes at most 80 characters and the closing zero.
void SetValueText(const SideIds& ids, std::string_view text) { Copy(ValueText(ids), 81, text); }

// Gives the box that comes first in the file's date order: 1 starts with the day, 3 with the year,
// anything else with the month.
int FirstBoxInOrder(const SideIds& ids) {
  const int order = FileDateOrder();
  return order == 1 ? ids.day : order == 3 ? ids.year : ids.month;
}

// Writes the stored numbers into the three boxes under a guard, so that OnBoxChanged does not
// treat them as typing. The leading zero applies to day and month; the year is written plain.
void ShowNumbers(HWND d, const SideIds& ids, bool leadingZero) {
  FillGuard guard;
  const DateSide& s = Side(ids);
  char text[8];
  std::snprintf(text, sizeof text, leadingZero ? "%02d" : "%d", s.day);
  SetDlgItemText(d, ids.day, text);
  std::snprintf(text, sizeof text, leadingZero ? "%02d" : "%d", s.month);
  SetDlgItemText(d, ids.month, text);
  std::snprintf(text, sizeof text, "%d", s.year);
  SetDlgItemText(d, ids.year, text);
}

void SetSpinValue(HWND d, const SideIds& ids, int value) {
  // lParam 1: the spin does not notify the dialog of a value set here.
  SendDlgItemMessage(d, ids.spin, SPM_SETVALUE, static_cast<WPARAM>(value), 1);
}

int StoredNumber(const SideIds& ids, int box) {
  const DateSide& s = Side(ids);
  return box == ids.day ? s.day : box == ids.month ? s.month : s.year;
}

// With the text selected, the next digit typed replaces the number instead of being added to it.
void SelectBoxText(HWND d, int box, int length) {
  SendDlgItemMessage(d, box, EM_SETSEL, 0, MAKELPARAM(0, length));
}

// Reads a box's text as an unsigned number; false when it is none.
bool ReadBoxNumber(HWND d, int box, int* value) {
  // At most seven characters are read, so the number cannot overflow an int. An empty box, a sign
  // or a blank makes the read fail, and the caller's value then stays as it was.
  char text[8] = {};
  GetDlgItemText(d, box, text, sizeof text);
  if (!text[0]) return false;
  int v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
  }
  *value = v;
  return true;
}

void TypingBeep() {
  if (gSettings.stopSound) MessageBeep(0);
}

// The keys are posted, not sent, so the character goes after the current change notification has
// been handled. The deletion raises a change of its own, which is checked afresh.
void PostBackspace(HWND d, int box) {
  PostMessage(Item(d, box), WM_KEYDOWN, VK_BACK, 0);
  PostMessage(Item(d, box), WM_KEYUP, VK_BACK, 0);
}

// The explicit-date box of a date gets checked (today and prompt off).
void CheckExplicit(HWND d, const SideIds& ids) {
  // When the box is already checked, nothing is rewritten, so entering box after box leaves the
  // value text as it is.
  if (Checked(d, ids.explicitBox)) return;
  Check(d, ids.explicitBox, true);
  Check(d, ids.today, false);
  Check(d, ids.prompt, false);
  PromptMode(ids) = false;
  WriteValueText(ids);
}

// One spin serves the three boxes, so entering a box gives it that box's range and number. Because
// CheckExplicit runs first, merely entering a box turns today or a prompt into an explicit date.
void OnBoxEntered(HWND d, const SideIds& ids, int box) {
  CheckExplicit(d, ids);
  const DateSide& s = Side(ids);
  if (box == ids.day) {
    // The top of the day range follows the stored month and year, 30 for April for example. A
    // length of 0 leaves the old range in force.
    const int length = MonthLength(s.month, s.year);
    if (length) SendDlgItemMessage(d, ids.spin, SPM_SETRANGE, 0, MAKELPARAM(1, length));
  } else if (box == ids.month) {
    SendDlgItemMessage(d, ids.spin, SPM_SETRANGE, 0, MAKELPARAM(1, 12));
  } else {
    SendDlgItemMessage(d, ids.spin, SPM_SETRANGE, 0, MAKELPARAM(1, 2999));
  }
  int value = 0;
  if (ReadBoxNumber(d, box, &value)) SetSpinValue(d, ids, value);
  SelectBoxText(d, box, box == ids.year ? 4 : 2);
}

// Applies the typing rules to one box and stores an accepted number. It also runs for the text
// OnSpin writes, so spin steps obey the same limits.
void OnBoxChanged(HWND d, const SideIds& ids, int box) {
  if (gRun.filling || PromptMode(ids)) return;
  DateSide& s = Side(ids);
  int value = 0;
  if (!ReadBoxNumber(d, box, &value)) {
    char text[8] = {};
    GetDlgItemText(d, box, text, sizeof text);
    TypingBeep();
    // An emptied box keeps the last accepted number.
    if (text[0]) PostBackspace(d, box);
    return;
  }
  if (box == ids.day) {
    const int length = MonthLength(s.month, s.year);
    // With April stored, typing 3 is accepted; 31 then exceeds 30, and the box returns to the
    // stored day, "03". The guard keeps this correction from being taken for typing.
    if (value > length) {
      TypingBeep();
      FillGuard guard;
      char text[8];
      std::snprintf(text, sizeof text, "%02d", s.day);
      SetDlgItemText(d, box, text);
      return;
    }
  } else if ((box == ids.month && value > 12) || (box == ids.year && value > 2999)) {
    TypingBeep();
    PostBackspace(d, box);
    return;
  }
  // The spin follows the typed number, so its next step starts from there. The comparison needs
  // the old number and therefore comes before the Set calls.
  if (value != StoredNumber(ids, box)) SetSpinValue(d, ids, value);
  // Zero is let through, because it may be the start of 05. CheckDateNumbers refuses a day or
  // month that is still zero at OK.
  if (box == ids.day) SetDateDay(s, value);
  else if (box == ids.month) SetDateMonth(s, value);
  else SetDateYear(s, value);
  WriteValueText(ids);
}

// Shortens the day to the month's length once a box is left. Doing it while the month is being
// typed would be too early, since a 2 on the way to another number would already cut the day.
void OnBoxLeft(HWND d, const SideIds& ids, int box) {
  DateSide& s = Side(ids);
  // The year changes a month's length only for February: 29 February 2024 becomes the 28th when
  // the year is changed to 2023.
  if (box != ids.month && !(box == ids.year && s.month == 2)) return;
  const int length = MonthLength(s.month, s.year);
  if (length && s.day > length) {
    SetDateDay(s, length);
    FillGuard guard;
    char text[8];
    std::snprintf(text, sizeof text, "%02d", s.day);
    SetDlgItemText(d, ids.day, text);
    WriteValueText(ids);
  }
}

void OnSpin(HWND d, const SideIds& ids) {
  // The spin's value is read before the focus moves: entering a box sets
  // the spin to the box's number, which would undo the step.
  const int value = static_cast<int>(SendDlgItemMessage(d, ids.spin, SPM_GETVALUE, 0, 0));
  CheckExplicit(d, ids);
  // OnSingleOk prefers a name in the second field combo to the date, so a spin step clears the
  // name. The guard makes OnSecondFieldCommand ignore the clearing.
  if (gRun.kind == DateDialogKind::Single) {
    FillGuard guard;
    SetDlgItemText(d, kSecondFieldCombo, "");
  }
  HWND focus = GetFocus();
  int box = 0;
  for (int id : {ids.day, ids.month, ids.year})
    if (focus == Item(d, id)) box = id;
  // A click on the spin while none of the date's boxes has the focus works on the first box in the
  // file's order. Moving the focus there also sets the spin for that box.
  if (!box) {
    box = FirstBoxInOrder(ids);
    SetFocus(Item(d, box));
  }
  // Nothing is written for zero or for the number already stored.
  if (value == 0 || value == StoredNumber(ids, box)) return;
  char text[8];
  std::snprintf(text, sizeof text, box == ids.year ? "%d" : "%02d", value);
  SetDlgItemText(d, box, text);  // passes through the typing rules
  SelectBoxText(d, box, box == ids.year ? 4 : 2);
}

// Today is stored as numbers too, so the boxes show a real date although the value text is just
// the mark for today.
void TakeToday(HWND d, const SideIds& ids) {
  SetDateToday(Side(ids));
  ShowNumbers(d, ids, true);
}

// Keeps the check boxes of a date exclusive. Checking this one clears the other two, and
// unchecking it falls back to today, so a choice remains.
void OnExplicitBox(HWND d, const SideIds& ids) {
  if (Checked(d, ids.explicitBox)) {
    PromptMode(ids) = false;
    Check(d, ids.today, false);
    Check(d, ids.prompt, false);
    SetFocus(Item(d, FirstBoxInOrder(ids)));
    WriteValueText(ids);
  } else {
    Check(d, ids.today, true);
    // The click is sent as a command so that OnTodayBox does the rest. Its code sits in the high
    // word of lParam, where DateDialogProc looks for it.
    SendMessage(d, WM_COMMAND, static_cast<WPARAM>(ids.today), MAKELPARAM(Item(d, ids.today).Value(), BN_CLICKED));
  }
}

void OnTodayBox(HWND d, const SideIds& ids) {
  if (Checked(d, ids.today)) {
    // A name in the second field combo would win over today at OK, so it is cleared; the guard
    // keeps the clearing from being handled as input.
    if (gRun.kind == DateDialogKind::Single) {
      FillGuard guard;
      SetDlgItemText(d, kSecondFieldCombo, "");
    }
    PromptMode(ids) = false;
    TakeToday(d, ids);
    Check(d, ids.explicitBox, false);
    Check(d, ids.prompt, false);
    // Comes after TakeToday and stores the mark, not the date shown, so the clause keeps meaning
    // the current day.
    SetValueText(ids, kTodayValue);
  } else {
    // Unchecking today turns the date on show into an explicit one that the user can then edit.
    Check(d, ids.explicitBox, true);
    ShowNumbers(d, ids, false);
    SetDateToday(Side(ids));
    WriteValueText(ids);
    SetFocus(Item(d, FirstBoxInOrder(ids)));
  }
}

// Restores one date from its value text when a dialog opens.
void RestoreDate(HWND d, const SideIds& ids, bool fromComparison) {
  // The form of the value text decides which box is checked. Empty text, the mark for today, a
  // trailing "[" or values from a comparison give today. Two digits at the end, as in a text
  // ending in 05, give an explicit date, and anything else is a prompt.
  const std::string value = ValueText(ids);
  DateSide& s = Side(ids);
  const std::size_t n = value.size();
  const bool twoDigits = n >= 2 && value[n - 1] >= '0' && value[n - 1] <= '9' &&
                         value[n - 2] >= '0' && value[n - 2] <= '9';
  if (value.empty() || value.rfind("[]", 0) == 0 || fromComparison || value.back() == '[') {
    TakeToday(d, ids);
    Check(d, ids.today, true);
    SetValueText(ids, kTodayValue);
  } else if (twoDigits) {
    Check(d, ids.explicitBox, true);
    // Short years are moved into the 1900s: 97 becomes 1997. The highest year treated this way,
    // 1099, becomes 2999, the upper limit of the year box.
    if (s.year < 1100) SetDateYear(s, s.year + 1900);
  } else {
    PromptMode(ids) = true;
    Check(d, ids.prompt, true);
    // A prompt has no numbers of its own, so today's date fills the boxes.
    SetDateToday(s);
  }
  ShowNumbers(d, ids, true);
}

void FillOperators(HWND d, int listId) {
  SendDlgItemMessage(d, listId, CB_RESETCONTENT, 0, 0);
  for (std::string_view op : kComparisonOperators) {
    // A string_view need not be zero-terminated, which the list box message requires, so each
    // operator is copied into a string first.
    const std::string text(op);
    SendDlgItemMessage(d, listId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

// Brings the stored operator to four characters, the width of the list's texts, before comparing:
// " <" becomes " <  ". An operator that is not in the list selects the first one.
void SelectOperator(HWND d, int listId, std::string_view stored) {
  std::string padded(stored.substr(0, std::min<std::size_t>(stored.size(), 4)));
  while (padded.size() < 4) padded += ' ';
  int at = 0;
  for (std::size_t i = 0; i < kComparisonOperators.size(); ++i)
    if (strncasecmp(std::string(kComparisonOperators[i]).c_str(), padded.c_str(), 4) == 0)
      at = static_cast<int>(i);
  SendDlgItemMessage(d, listId, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}


// A file with a template offers its field names; without one, earlier entries from the history are
// offered.
void FillFieldCombo(HWND d, int comboId) {
  if (FileHasTemplate()) FillFieldNameCombo(d, comboId);
  else FillHistoryCombo(d, comboId);
}

void SelectFirst(HWND d, int comboId) {
  if (SendDlgItemMessage(d, comboId, CB_GETCOUNT, 0, 0) > 0) SendDlgItemMessage(d, comboId, CB_SETCURSEL, 0, 0);
}

void SetSeparators(HWND d, const SideIds& ids) {
  const char separator = FileDateSeparator();
  const char text[2] = {separator, 0};
  SetDlgItemText(d, ids.sepA, text);
  SetDlgItemText(d, ids.sepB, text);
}

void LimitBoxes(HWND d, const SideIds& ids) {
  SendDlgItemMessage(d, ids.day, EM_LIMITTEXT, kDayLimit, 0);
  SendDlgItemMessage(d, ids.month, EM_LIMITTEXT, kMonthLimit, 0);
  SendDlgItemMessage(d, ids.year, EM_LIMITTEXT, kYearLimit, 0);
}

void HidePrompt(HWND d, int id) {
  ShowWindow(Item(d, id), SW_HIDE);
  Enable(d, id, false);
}

// The selected list line counts first, cut to four characters; the text of the control is read
// only when no line is selected.
std::string OperatorText(HWND d, int listId) {
  const int sel = static_cast<int>(SendDlgItemMessage(d, listId, CB_GETCURSEL, 0, 0));
  if (sel < 0) return DialogText(d, listId, 4);
  char text[16] = {};
  SendDlgItemMessage(d, listId, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
  text[4] = 0;
  return text;
}

// Takes what a reload of a stored clause left into the dialogs' values.
void TakeReloadedValues() {
  // Values are taken once per reload. Later openings keep what the user last entered until the
  // flag is set again.
  if (!gDateDialogState.reloaded) return;
  gDateDialogState.reloaded = false;
  const DateReloadValues& v = gDateDialogState.values;
  DateDialogFields& f = gDateFields;
  Copy(f.fieldName, sizeof f.fieldName, v.field);
  Copy(f.firstOp, sizeof f.firstOp, v.op);
  f.promptFirst = f.promptSecond = false;
  // Moves one reloaded date into its numbers, value text and prompt flag. Both flags were cleared
  // just before, so only the prompt case sets one. A date of no known kind empties the text and
  // leaves the numbers alone.
  auto take = [](const DateReloadValue& value, DateSide& side, char* text, bool& prompt) {
    switch (value.kind) {
      case DateReloadValue::Kind::Today: Copy(text, 81, kTodayValue); break;
      case DateReloadValue::Kind::Prompt:
        Copy(text, 81, value.text);
        prompt = true;
        break;
      case DateReloadValue::Kind::Numbers:
        SetDateDay(side, value.day);
        SetDateMonth(side, value.month);
        // A two-digit year is taken as 19xx before it is stored, so 97 becomes 1997 in the numbers
        // and in the text formatted from them.
        SetDateYear(side, value.year < 100 ? value.year + 1900 : value.year);
        Copy(text, 81, FormatDateText(side, FileDateCode(), FileDateOrder(), FileDateSeparator()));
        break;
      default: text[0] = 0; break;
    }
  };
  // For a comparison firstValue carries the second field and not a date. The range and single-date
  // dialogs must not read it as one, which ClauseFromComparison lets them find out.
  if (v.comparison) {
    Copy(f.firstValue, sizeof f.firstValue, v.secondField);
    if (v.secondField.rfind("\"\"", 0) == 0) f.promptFirst = true;
    Copy(f.count, sizeof f.count, v.count);
    // A unit outside 1 to 3 falls back to 1, days.
    f.unit = v.unit >= 1 && v.unit <= 3 ? v.unit : 1;
    f.secondValue[0] = 0;
    return;
  }
  take(v.first, f.first, f.firstValue, f.promptFirst);
  if (v.range) {
    Copy(f.secondOp, sizeof f.secondOp, v.secondOp);
    take(v.second, f.second, f.secondValue, f.promptSecond);
  } else {
    // An empty second value is how OnRangeInit sees that there is no second date, so one from an
    // earlier clause must go.
    f.secondValue[0] = 0;
    f.secondOp[0] = 0;
  }
}

// The field and the first operator of the last clause, or (without one)
// the first field, the operator at `defaultOperator` and today; true when
// there was a clause.
bool SelectStoredFieldAndOperator(HWND d, int defaultOperator) {
  if (gDateDialogState.clause[0]) {
    SelectOrAddText(d, kFieldCombo, gDateFields.fieldName);
    SelectOperator(d, kFirstOpList, gDateFields.firstOp);
    return true;
  }
  SelectFirst(d, kFieldCombo);
  SendDlgItemMessage(d, kFirstOpList, CB_SETCURSEL, static_cast<WPARAM>(defaultOperator), 0);
  // Gives RestoreDate the mark for today, so a dialog without a stored clause opens on the current
  // date.
  SetValueText(kFirstIds, kTodayValue);
  return false;
}

void StoreClause(const std::string& clause) { Copy(gDateDialogState.clause, kClauseBufferSize, clause); }

// The tag " {TO} " marks a clause from the comparison dialog. The other dialogs keep its field and
// operator but open on today.
bool ClauseFromComparison() { return std::strstr(gDateDialogState.clause, " {TO} ") != nullptr; }

// The field-name checks of OK; false after a refusal.
bool CheckDateField(HWND d, std::string* field) {
  std::string name = DialogText(d, kFieldCombo, 38);
  if (name.empty()) {
    ShowRefusal(d, "Ein Feldname ist erforderlich.", kFieldCombo);
    return false;
  }
  // A name meant as a prompt skips CheckFieldNameOnOk. It only loses trailing blanks and is
  // written back, so the combo box shows what is stored.
  if (gDateFields.promptField) {
    *field = TrimTrailingBlanks(name);
    SetDlgItemText(d, kFieldCombo, field->c_str());
    return true;
  }
  return CheckFieldNameOnOk(d, kFieldCombo, field);
}

// Catches a day or month of zero, which typing lets through, and puts the focus request on the day
// box.
bool CheckDateNumbers(HWND d, const SideIds& ids) {
  const DateSide& s = Side(ids);
  if (s.day == 0 || s.month == 0) {
    ShowRefusal(d, "Datumsangabe ist nicht korrekt", ids.day);
    return false;
  }
  return true;
}

std::string SideValue(HWND d, const SideIds& ids) {
  // A checked today box wins over whatever the value text holds.
  if (Checked(d, ids.today)) SetValueText(ids, kTodayValue);
  return ValueText(ids);
}

void EndDateDialog(HWND d, int result, std::initializer_list<int> combos) {
  for (int id : combos) SendDlgItemMessage(d, id, CB_RESETCONTENT, 0, 0);
  EndDialog(d, result);
}

// Routes the notifications of the day, month and year boxes, the spin and
// the check boxes of one date; true when `id` belongs to the date.
bool OnDateCommand(HWND d, const SideIds& ids, int id, int code) {
  // Returns true even for a notification code it does nothing with, so the dialog does not look at
  // that control again.
  if (id == ids.day || id == ids.month || id == ids.year) {
    if (code == EN_SETFOCUS) OnBoxEntered(d, ids, id);
    else if (code == EN_CHANGE) OnBoxChanged(d, ids, id);
    else if (code == EN_KILLFOCUS) OnBoxLeft(d, ids, id);
    return true;
  }
  if (id == ids.spin) {
    if (code == SPN_VALUECHANGED) OnSpin(d, ids);
    return true;
  }
  if (id == ids.explicitBox) {
    OnExplicitBox(d, ids);
    return true;
  }
  if (id == ids.today) {
    OnTodayBox(d, ids);
    return true;
  }
  return false;
}

// The comparison dialog passes null because it has no day, month and year boxes; only its field
// and first operator lists are filled.
void OpenCommon(HWND d, const SideIds* boxes) {
  CenterQueryDialog(d);
  SendDlgItemMessage(d, kFieldCombo, CB_LIMITTEXT, kDateFieldLimit, 0);
  if (boxes) {
    LimitBoxes(d, *boxes);
    SetSeparators(d, *boxes);
  }
  FillFieldCombo(d, kFieldCombo);
  FillOperators(d, kFirstOpList);
}

// --- The range dialog ---------------------------------------------------------

constexpr int kSecondControls[] = {326, 327, 330, 331, 332, 334, 337, 344, 347, 348, 350};

// The AND box is not in the group, so it stays available to switch the second date on. The prompt
// box is in it, but is switched off again at once.
void EnableSecond(HWND d, bool on) {
  for (int id : kSecondControls) Enable(d, id, on);
  if (on) Enable(d, kSecondIds.prompt, false);
}

void FillSecondPair(HWND d, bool less, std::string_view select) {
  HWND list = Item(d, kSecondOpList);
  SendMessage(list, CB_RESETCONTENT, 0, 0);
  const char* a = less ? " <  " : " >= ";
  const char* b = less ? " <= " : " >  ";
  SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a));
  SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(b));
  SendMessage(list, CB_SETCURSEL, select == b ? 1 : 0, 0);
}

// Returns the dialog to a single date and clears the stored second date too. With emptyList false
// the operators stay in the list and only the selection goes. The guard keeps the emptied boxes
// from running through the typing rules.
void DropSecondDate(HWND d, bool emptyList) {
  Check(d, kAndBox, false);
  {
    FillGuard guard;
    if (emptyList) SendDlgItemMessage(d, kSecondOpList, CB_RESETCONTENT, 0, 0);
    else SendDlgItemMessage(d, kSecondOpList, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    for (int id : {kSecondIds.day, kSecondIds.month, kSecondIds.year}) SetDlgItemText(d, id, "");
  }
  gDateFields.second = DateSide{};
  gDateFields.secondValue[0] = 0;
  gDateFields.promptSecond = false;
  Check(d, kSecondIds.explicitBox, false);
  Check(d, kSecondIds.today, false);
  EnableSecond(d, false);
}

// Opens or drops the second date. It can be opened only when the first operator has a direction,
// because the second must limit the range from the other side.
void OnAndBox(HWND d) {
  if (!Checked(d, kAndBox)) {
    DropSecondDate(d, true);
    return;
  }
  const std::string first = OperatorText(d, kFirstOpList);
  const std::size_t less = first.find('<'), more = first.find('>');
  // Without "<" or ">" there is no open side to close, so the check is taken back and the focus
  // goes to the operator list.
  if (less == std::string::npos && more == std::string::npos) {
    EnableSecond(d, false);
    SendDlgItemMessage(d, kSecondOpList, CB_RESETCONTENT, 0, 0);
    ShowRefusal(d, kOperatorMessage, 0);
    Check(d, kAndBox, false);
    SetFocus(Item(d, kFirstOpList));
    return;
  }
  EnableSecond(d, true);
  Check(d, kSecondIds.explicitBox, true);
  // The second date starts as a copy of the first, so that just the differing part needs changing.
  // A value text of "00-00-00 " is the exception and keeps the stored second numbers.
  if (std::strcmp(gDateFields.secondValue, "00-00-00 ") != 0) {
    gDateFields.second = gDateFields.first;
    FormatSecondDateText(FileDateCode());
  }
  ShowNumbers(d, kSecondIds, true);
  Check(d, kSecondIds.today, false);
  // The sign that comes first decides. The preselected operator complements the first: " >= "
  // suggests " <  ", " >  " suggests " <= ", " <= " suggests " >  " and " <  " suggests " >= ".
  if (less != std::string::npos && (more == std::string::npos || less < more)) {
    const bool equal = less + 1 < first.size() && first[less + 1] == '=';
    FillSecondPair(d, false, equal ? " >  " : " >= ");
  } else {
    const bool equal = more + 1 < first.size() && first[more + 1] == '=';
    FillSecondPair(d, true, equal ? " <  " : " <= ");
  }
  SetFocus(Item(d, kSecondOpList));
}

void OnRangeInit(HWND d) {
  gRun.kind = DateDialogKind::Range;
  // Must come first, since the controls below are filled from the values it writes.
  TakeReloadedValues();
  OpenCommon(d, &kFirstIds);
  LimitBoxes(d, kSecondIds);
  SetSeparators(d, kSecondIds);
  EnableSecond(d, false);
  HidePrompt(d, kFirstIds.prompt);
  HidePrompt(d, kSecondIds.prompt);
  SelectStoredFieldAndOperator(d, 0);
  RestoreDate(d, kFirstIds, ClauseFromComparison());
  // A second value counts only if the clause did not come from the comparison dialog; otherwise it
  // is emptied and the second date stays disabled.
  if (gDateFields.secondValue[0] && !ClauseFromComparison()) {
    Check(d, kAndBox, true);
    EnableSecond(d, true);
    const std::string value = gDateFields.secondValue;
    if (value.rfind("[]", 0) == 0) {
      TakeToday(d, kSecondIds);
      Check(d, kSecondIds.today, true);
      SetValueText(kSecondIds, kTodayValue);
      ShowNumbers(d, kSecondIds, true);
    } else {
      RestoreDate(d, kSecondIds, false);
    }
    const std::string op = gDateFields.secondOp;
    const std::size_t less = op.find('<'), more = op.find('>');
    // Here the stored second operator itself picks the pair, so "<" offers the upper limits. In
    // OnAndBox the first operator picks it, and "<" there offers the lower ones.
    if (less != std::string::npos) {
      const bool equal = less + 1 < op.size() && op[less + 1] == '=';
      FillSecondPair(d, true, equal ? " <= " : " <  ");
    } else if (more != std::string::npos) {
      const bool equal = more + 1 < op.size() && op[more + 1] == '=';
      FillSecondPair(d, false, equal ? " >= " : " >  ");
    }
  } else {
    gDateFields.secondValue[0] = 0;
  }
  Enable(d, IDOK, !DialogText(d, kFieldCombo, kDateFieldLimit).empty());
}

// The checks come before the first write to gDateFields, so a refused OK leaves the stored
// operators, field and clause as they were.
void OnRangeOk(HWND d) {
  std::string field;
  if (!CheckDateField(d, &field)) return;
  if (!CheckDateNumbers(d, kFirstIds)) return;
  const bool withSecond = Checked(d, kAndBox);
  // The second date is checked only when it is in use; after DropSecondDate its boxes are empty.
  if (withSecond && !CheckDateNumbers(d, kSecondIds)) return;
  DateDialogFields& f = gDateFields;
  Copy(f.fieldName, sizeof f.fieldName, field);
  Copy(f.firstOp, sizeof f.firstOp, OperatorText(d, kFirstOpList));
  const std::string first = SideValue(d, kFirstIds);
  std::string second;
  if (withSecond) {
    Copy(f.secondOp, sizeof f.secondOp, OperatorText(d, kSecondOpList));
    second = SideValue(d, kSecondIds);
  }
  StoreClause(BuildDateRangeClause(field, f.firstOp, first, f.promptFirst, withSecond, f.secondOp,
                                   second, f.promptSecond));
  // Has to come before EndDateDialog, which empties the combo box.
  AddToSearchHistory(d, kFieldCombo);
  EndDateDialog(d, 1, {kFieldCombo, kFirstOpList, kSecondOpList});
}

void OnFieldComboCommand(HWND d, int code) {
  if (code == CBN_SELCHANGE) {
    gDateFields.promptField = false;
    Enable(d, IDOK, true);
  } else if (code == CBN_EDITCHANGE) {
    // OK is set from the text only when the name was not refused; an emptied name disables it.
    if (!RefuseBlankInFieldName(d, kFieldCombo))
      Enable(d, IDOK, !DialogText(d, kFieldCombo, kDateFieldLimit).empty());
  }
}

void OnRangeCommand(HWND d, int id, int code) {
  if (OnDateCommand(d, kFirstIds, id, code)) return;
  // Notifications from the second date count only while the AND box is checked, so emptying its
  // boxes cannot bring the date back.
  if (Checked(d, kAndBox) && OnDateCommand(d, kSecondIds, id, code)) return;
  switch (id) {
    case kFieldCombo: OnFieldComboCommand(d, code); break;
    case kFirstOpList:
      // The second operator was offered to suit the first, so work on the first operator's list
      // drops the second date; the AND box then has to be checked again.
      if (Checked(d, kAndBox) &&
          (code == CBN_SELCHANGE || code == CBN_SETFOCUS || code == CBN_KILLFOCUS))
        DropSecondDate(d, false);
      break;
    case kAndBox: OnAndBox(d); break;
    case IDOK: OnRangeOk(d); break;
    case IDCANCEL: EndDateDialog(d, 0, {kFieldCombo, kFirstOpList, kSecondOpList}); break;
    case kHelp: SendMessage(d, UM_HELP, 0, 0); break;
    default: break;
  }
}

// --- The single-date dialog ---------------------------------------------------

void OnSingleInit(HWND d) {
  gRun.kind = DateDialogKind::Single;
  TakeReloadedValues();
  OpenCommon(d, &kFirstIds);
  SendDlgItemMessage(d, kSecondFieldCombo, CB_LIMITTEXT, kSecondDateFieldLimit, 0);
  FillFieldCombo(d, kSecondFieldCombo);
  HidePrompt(d, kFirstIds.prompt);
  const bool stored = SelectStoredFieldAndOperator(d, 2);
  const std::string value = gDateFields.firstValue;
  // A stored value ending in the file's field character names a field, not a date. It goes into
  // the second combo box, and today just fills the date boxes.
  if (stored && !value.empty() && value.back() == FileFieldChar() && !ClauseFromComparison()) {
    SelectOrAddText(d, kSecondFieldCombo, value);
    SetDateToday(gDateFields.first);
    ShowNumbers(d, kFirstIds, true);
  } else {
    RestoreDate(d, kFirstIds, ClauseFromComparison());
    if (gDateFields.promptFirst && value.size() >= 3) {
      FillGuard guard;
      // Two characters at the front and one at the end enclose the prompt and are not shown: of a
      // ten-character text the middle seven appear.
      SetDlgItemText(d, kSecondFieldCombo, value.substr(2, value.size() - 3).c_str());
    }
  }
  Enable(d, IDOK, !DialogText(d, kFieldCombo, kDateFieldLimit).empty());
}

// Keeps the second field and the date choices exclusive: a name clears the three check boxes, and
// an emptied name returns to today. Changes made by the program itself are ignored.
void OnSecondFieldCommand(HWND d, int code) {
  if (gRun.filling) return;
  if (code == CBN_SELCHANGE) {
    gDateFields.promptFirst = false;
    for (int id : {kFirstIds.today, kFirstIds.prompt, kFirstIds.explicitBox}) Check(d, id, false);
  } else if (code == CBN_EDITCHANGE) {
    const std::string text = DialogText(d, kSecondFieldCombo, 79);
    if (!text.empty()) {
      for (int id : {kFirstIds.today, kFirstIds.prompt, kFirstIds.explicitBox}) Check(d, id, false);
      // A refused name returns before it is stored as the value text.
      if (RefuseBlankInFieldName(d, kSecondFieldCombo)) return;
      SetValueText(kFirstIds, text);
    } else {
      gDateFields.promptFirst = false;
      Check(d, kFirstIds.today, true);
      SetValueText(kFirstIds, kTodayValue);
    }
  }
}

void OnSingleOk(HWND d) {
  std::string field;
  if (!CheckDateField(d, &field)) return;
  if (!CheckDateNumbers(d, kFirstIds)) return;
  DateDialogFields& f = gDateFields;
  const std::string second = DialogText(d, kSecondFieldCombo, 79);
  std::string value = SideValue(d, kFirstIds);
  // A name in the second combo box takes precedence over the date. It replaces the stored value as
  // well, so the next opening shows the field again.
  if (!second.empty()) {
    value = second;
    SetValueText(kFirstIds, second);
  }
  Copy(f.fieldName, sizeof f.fieldName, field);
  Copy(f.firstOp, sizeof f.firstOp, OperatorText(d, kFirstOpList));
  // Without this, the range dialog would open with a second date from earlier.
  f.secondValue[0] = 0;
  StoreClause(BuildSingleDateClause(field, f.firstOp, value, f.promptFirst));
  AddToSearchHistory(d, kFieldCombo);
  EndDateDialog(d, 1, {kFieldCombo, kSecondFieldCombo, kFirstOpList});
}

void OnSingleCommand(HWND d, int id, int code) {
  if (OnDateCommand(d, kFirstIds, id, code)) return;
  switch (id) {
    case kFieldCombo: OnFieldComboCommand(d, code); break;
    case kSecondFieldCombo: OnSecondFieldCommand(d, code); break;
    case IDOK: OnSingleOk(d); break;
    case IDCANCEL: EndDateDialog(d, 0, {kFieldCombo, kSecondFieldCombo, kFirstOpList}); break;
    case kHelp: SendMessage(d, UM_HELP, 0, 0); break;
    default: break;
  }
}

// --- The comparison dialog ----------------------------------------------------

int UnitButton(int unit) { return unit == 2 ? kMonths : unit == 3 ? kYears : kDays; }

// Restores field, operator, count and unit, but treats firstValue as a field name or today,
// because this dialog has no explicit date.
void OnCompareInit(HWND d) {
  gRun.kind = DateDialogKind::Compare;
  TakeReloadedValues();
  OpenCommon(d, nullptr);
  SendDlgItemMessage(d, kSecondFieldCombo, CB_LIMITTEXT, kSecondDateFieldLimit, 0);
  SendDlgItemMessage(d, kCount, EM_LIMITTEXT, kDateCountLimit, 0);
  HidePrompt(d, kFirstIds.prompt);
  FillFieldCombo(d, kSecondFieldCombo);
  DateDialogFields& f = gDateFields;
  if (gDateDialogState.clause[0]) {
    SelectOrAddText(d, kFieldCombo, f.fieldName);
    const std::string value = f.firstValue;
    if (!value.empty() && value.back() == FileFieldChar()) {
      SelectOrAddText(d, kSecondFieldCombo, value);
    } else if (value.empty() || value.rfind("[]", 0) == 0) {
      Check(d, kFirstIds.today, true);
      SetValueText(kFirstIds, kTodayValue);
    }
    SelectOperator(d, kFirstOpList, f.firstOp);
    // A count that is empty, no number or not above zero is replaced by 1.
    const int count = std::atoi(f.count);
    SetDlgItemText(d, kCount, count > 0 ? f.count : "1");
    CheckRadioButton(d, kDays, kYears, UnitButton(f.unit));
  } else {
    SelectFirst(d, kFieldCombo);
    SendDlgItemMessage(d, kFirstOpList, CB_SETCURSEL, 0, 0);
    Check(d, kFirstIds.today, true);
    SetValueText(kFirstIds, kTodayValue);
    SetDlgItemText(d, kCount, "1");
    f.unit = 1;
    CheckRadioButton(d, kDays, kYears, kDays);
  }
}

void OnCompareSecondField(HWND d, int code) {
  if (code == CBN_SELCHANGE) {
    Check(d, kFirstIds.today, false);
  } else if (code == CBN_EDITCHANGE) {
    const std::string text = DialogText(d, kSecondFieldCombo, 79);
    // A blank in the name sets the choice back to today before the refusal is handled, so the
    // faulty name is not left as the stored value.
    if (FieldNameBlankAt(text) != std::string::npos) {
      SetValueText(kFirstIds, kTodayValue);
      Check(d, kFirstIds.today, true);
      RefuseBlankInFieldName(d, kSecondFieldCombo);
      return;
    }
    if (!text.empty()) {
      SetValueText(kFirstIds, text);
      Check(d, kFirstIds.today, false);
      Enable(d, IDOK, true);
    } else {
      Check(d, kFirstIds.today, true);
      SetValueText(kFirstIds, kTodayValue);
    }
  }
}

// Today and a second field exclude each other. Checking today empties the combo box, and
// unchecking it selects the first name so that there is something to compare with.
void OnCompareToday(HWND d) {
  if (Checked(d, kFirstIds.today)) {
    SetDlgItemText(d, kSecondFieldCombo, "");
    SetValueText(kFirstIds, kTodayValue);
  } else {
    SelectFirst(d, kSecondFieldCombo);
  }
}

void OnCompareOk(HWND d) {
  std::string field = DialogText(d, kFieldCombo, 38);
  if (field.empty()) {
    ShowRefusal(d, "Ein Feldname ist erforderlich.", kFieldCombo);
    return;
  }
  const bool today = Checked(d, kFirstIds.today);
  std::string second;
  // The second field is required only when the comparison is not with today.
  if (!today) {
    second = DialogText(d, kSecondFieldCombo, 28);
    if (second.empty()) {
      ShowRefusal(d, "Ein Feldname ist erforderlich.", kSecondFieldCombo);
      return;
    }
  }
  // The full name checks follow the tests for empty text and may change the two strings, so the
  // values are stored only after them.
  if (!CheckFieldNameOnOk(d, kFieldCombo, &field)) return;
  if (!today && !CheckFieldNameOnOk(d, kSecondFieldCombo, &second)) return;
  DateDialogFields& f = gDateFields;
  const std::string count = DialogText(d, kCount, 6);
  // Read from the buttons again; when neither months nor years is checked, the unit is days.
  f.unit = Checked(d, kMonths) ? 2 : Checked(d, kYears) ? 3 : 1;
  Copy(f.fieldName, sizeof f.fieldName, field);
  Copy(f.firstOp, sizeof f.firstOp, OperatorText(d, kFirstOpList));
  Copy(f.count, sizeof f.count, count);
  SetValueText(kFirstIds, today ? std::string(kTodayValue) : second);
  f.secondValue[0] = 0;
  // The builder gets today without the trailing blank that the stored value text carries.
  StoreClause(BuildDateCompareClause(field, today ? std::string("[]") : second, f.promptFirst, f.firstOp,
                                     count, f.unit));
  AddToSearchHistory(d, kFieldCombo);
  if (!today) AddToSearchHistory(d, kSecondFieldCombo);
  EndDateDialog(d, 1, {kFieldCombo, kSecondFieldCombo, kFirstOpList});
}

void OnCompareCommand(HWND d, int id, int code) {
  switch (id) {
    case kFieldCombo:
      if (code == CBN_EDITCHANGE) RefuseBlankInFieldName(d, kFieldCombo);
      break;
    case kSecondFieldCombo: OnCompareSecondField(d, code); break;
    // 336 is the today box of the first date, kFirstIds.today.
    case 336: OnCompareToday(d); break;
    case kDays:
    case kMonths:
    case kYears:
      gDateFields.unit = id == kDays ? 1 : id == kMonths ? 2 : 3;
      break;
    case IDOK: OnCompareOk(d); break;
    case IDCANCEL: EndDateDialog(d, 0, {kFieldCombo, kSecondFieldCombo, kFirstOpList}); break;
    case kHelp: SendMessage(d, UM_HELP, 0, 0); break;
    default: break;
  }
}

BOOL DateDialogProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam, DateDialogKind kind) {
  switch (message) {
    case WM_INITDIALOG:
      if (kind == DateDialogKind::Range) OnRangeInit(d);
      else if (kind == DateDialogKind::Single) OnSingleInit(d);
      else OnCompareInit(d);
      return TRUE;
    case WM_COMMAND: {
      gRun.kind = kind;
      // The notification code is taken from the high word of lParam and the control from wParam,
      // so commands sent by hand must be packed the same way.
      const int id = static_cast<int>(wParam), code = static_cast<int>(HIWORD(lParam));
      if (kind == DateDialogKind::Range) OnRangeCommand(d, id, code);
      else if (kind == DateDialogKind::Single) OnSingleCommand(d, id, code);
      else OnCompareCommand(d, id, code);
      return TRUE;
    }
    case UM_HELP:
      ShowDialogHelp(d, kind == DateDialogKind::Range ? 3200 : kind == DateDialogKind::Single ? 3210 : 3205);
      return TRUE;
    case WM_CLOSE:
      // Closing the window takes the path of Cancel, so the combo boxes are emptied there too.
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// Date clauses that a reload wrote are rebuilt in the dialogs' own form.
const bool kRebuildHooked = (RebuildDateClause = &RebuildDateClauseFromValues, true);

}  // namespace

BOOL CALENDARMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DateDialogProc(dialog, message, wParam, lParam, DateDialogKind::Range);
}

BOOL CALSINGLEMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DateDialogProc(dialog, message, wParam, lParam, DateDialogKind::Single);
}

BOOL CAL_TOMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DateDialogProc(dialog, message, wParam, lParam, DateDialogKind::Compare);
}

// Turns reloaded values into clause text without opening a dialog. It is called through the
// RebuildDateClause pointer, which is set at program start.
void RebuildDateClauseFromValues() {
  (void)kRebuildHooked;
  // A copy is needed, because the values are still read after TakeReloadedValues has run and are
  // then put back.
  const DateReloadValues v = gDateDialogState.values;
  // TakeReloadedValues returns at once without this flag and clears it when it runs, which is why
  // it is set again below.
  gDateDialogState.reloaded = true;
  TakeReloadedValues();
  // The values stay for the dialog that opens next.
  gDateDialogState.values = v;
  gDateDialogState.reloaded = true;
  const DateDialogFields& f = gDateFields;
  if (v.comparison) {
    // For a comparison firstValue holds the second field, so it is passed where the builder
    // expects that name.
    StoreClause(BuildDateCompareClause(f.fieldName, f.firstValue, f.promptFirst, f.firstOp, f.count, f.unit));
  } else {
    // A single date is built here as a range without a second part: v.range is then false.
    StoreClause(BuildDateRangeClause(f.fieldName, f.firstOp, f.firstValue, f.promptFirst, v.range,
                                     f.secondOp, f.secondValue, f.promptSecond));
  }
}

// --- The chooser ------------------------------------------------------------------

namespace {

// The range and single-date templates depend on the file's date order, while the comparison has no
// date boxes and needs one template. A failed or cancelled dialog gives 0.
int RunChosenDateDialog(HWND owner, int button) {
  const int order = FileDateOrder();
  LPCSTR name = button == kChooseSingle ? SingleDateTemplate(order)
                : button == kChooseRange ? DateRangeTemplate(order)
                                         : "CAL_TO";
  DLGPROC proc = button == kChooseSingle ? CALSINGLEMSGPROC
                 : button == kChooseRange ? CALENDARMSGPROC
                                          : CAL_TOMSGPROC;
  return DialogBox(ProgramInstanceHandle, name, owner, proc) == 1 ? 1 : 0;
}

}  // namespace

BOOL DATE_SEARCHMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CenterQueryDialog(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = static_cast<int>(wParam);
      if (id == kChooseSingle || id == kChooseRange || id == kChooseCompare) {
        // The chosen dialog runs while the chooser is still open as its owner. The chooser then
        // closes with the same result, so Cancel in the chosen dialog ends both.
        EndDialog(dialog, RunChosenDateDialog(dialog, id));
      } else if (id == IDCANCEL) {
        EndDialog(dialog, 0);
      } else if (id == kHelp) {
        SendMessage(dialog, UM_HELP, 0, 0);
      }
      return TRUE;
    }
    case UM_HELP:
      ShowDialogHelp(dialog, 17000);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// Gives 1 only when the chosen dialog ended with OK; the clause is then in
// gDateDialogState.clause.
int RunDateSearchChooser(HWND owner) {
  return DialogBox(ProgramInstanceHandle, "DATE_SEARCH", owner, DATE_SEARCHMSGPROC) == 1 ? 1 : 0;
}
