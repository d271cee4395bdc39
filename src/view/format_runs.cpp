// Format-run maintenance (see format_runs.h).
#include "view/format_runs.h"

#include <algorithm>
#include <array>

#include "store/window_objects.h"
#include "view/docwindow.h"
#include "view/inline_objects.h"

namespace {

using Code = FormatCode;

bool IsEmpty(const FormatRun& r) { return r.code == 0; }
bool IsDeleted(const FormatRun& r) {
  return r.column == kDeletedRunByte && r.code == kDeletedRunByte && r.value == kDeletedRunByte;
}
bool IsCode(const FormatRun& r, Code c) { return r.code == static_cast<BYTE>(c); }

// The number of entries before the list's end (code 0), at most 60.
int ListLength(const LineBuffer* b) {
  int n = 0;
  while (n < kMaxRuns && !IsEmpty(b->runs[n])) ++n;
  return n;
}

// The format state that the redundancy rule compares runs with.
struct RunState {
  std::array<int, 256> value{};
  explicit RunState(const LineAttributes& a) {
    value.fill(-1);
    Set(Code::Font, a.font);
    Set(Code::Colour, a.colour);
    Set(Code::Size, a.size);
    Set(Code::Bold, a.bold);
    Set(Code::Italic, a.italic);
    Set(Code::Underline, a.underline);
    Set(Code::StrikeOut, a.strikeOut);
    Set(Code::Script, a.script);
    Set(Code::Hyperlink, a.hyperlink);
    Set(Code::Background, a.background);
  }
  void Set(Code c, BYTE v) { value[static_cast<BYTE>(c)] = v; }
  bool Tracks(BYTE code) const { return value[code] >= 0; }
};

// Codes where the later of two runs at one column wins, and toggles where
// two runs of one code at one column cancel each other.
bool LaterWins(BYTE code) {
  return code == 3 || code == 4 || code == 5 || code == 18;
}
bool Cancels(BYTE code) {
  return code == 10 || code == 11 || code == 12 || code == 13 || code == 17;
}

void RemoveDuplicates(LineBuffer* b) {
  for (int i = 0; i < kMaxRuns; ++i) {
    FormatRun& r = b->runs[i];
    if (IsDeleted(r)) continue;
    for (int j = i + 1; j < kMaxRuns; ++j) {
      FormatRun& s = b->runs[j];
      if (!IsDeleted(s) && s.column != r.column) break;
      if (IsDeleted(s) || s.code != r.code) continue;
      if (LaterWins(r.code)) {
        MarkRunDeleted(b, i);
      } else if (Cancels(r.code)) {
        MarkRunDeleted(b, i);
        MarkRunDeleted(b, j);
      }
      break;
    }
  }
}

// Sorts by column with deleted and empty entries last, then empties the
// deleted ones.
void SortAndCompact(LineBuffer* b) {
  auto last = [](const FormatRun& r) { return IsEmpty(r) || IsDeleted(r); };
  std::stable_sort(b->runs, b->runs + kMaxRuns, [&](const FormatRun& x, const FormatRun& y) {
    if (last(x) || last(y)) return !last(x) && last(y);
    return x.column < y.column;
  });
  for (FormatRun& r : b->runs)
    if (IsDeleted(r)) r = FormatRun{0, 0, 0};
}

// One walk of the redundancy rule; returns whether it deleted a run.
bool RemoveRedundant(LineBuffer* b) {
  RunState state(b->attributes);
  bool deleted = false;
  for (int i = 0; i < kMaxRuns && !IsEmpty(b->runs[i]); ++i) {
    FormatRun& r = b->runs[i];
    if (!state.Tracks(r.code)) continue;
    if (state.value[r.code] == r.value) {
      MarkRunDeleted(b, i);
      deleted = true;
    } else {
      state.value[r.code] = r.value;
    }
  }
  return deleted;
}

bool IsPlaceholder(const FormatRun& r) {
  return IsCode(r, Code::InlineTab) || IsCode(r, Code::Picture) || IsCode(r, Code::OleObject);
}

void PlaceholdersLastInColumn(LineBuffer* b) {
  int n = ListLength(b);
  for (int i = 0; i + 1 < n; ++i)
    if (IsPlaceholder(b->runs[i]) && b->runs[i + 1].column == b->runs[i].column)
      std::swap(b->runs[i], b->runs[i + 1]);
}

// Puts the second half of each placeholder run of `code` right behind it.
void ReuniteHalves(LineBuffer* b, Code code, BYTE half) {
  int n = ListLength(b);
  for (int i = 0; i < n; ++i) {
    if (!IsCode(b->runs[i], code)) continue;
    const int column = b->runs[i].column + 1;
    auto isHalf = [&](const FormatRun& r) {
      return IsCode(r, Code::PairSecond) && r.value == half && r.column == column;
    };
    if (i + 1 < n && isHalf(b->runs[i + 1])) continue;
    int j = 0;
    while (j < n && !isHalf(b->runs[j])) ++j;
    if (j == n) continue;
    FormatRun second = b->runs[j];
    if (j > i) {
      std::move_backward(b->runs + i + 1, b->runs + j, b->runs + j + 1);
      b->runs[i + 1] = second;
    } else {
      std::move(b->runs + j + 1, b->runs + i + 1, b->runs + j);
      b->runs[i] = second;  // the placeholder moved to i - 1
    }
  }
}

// Marks a placeholder run and the run after it deleted.
void MarkPairDeleted(LineBuffer* b, int i) {
  MarkRunDeleted(b, i);
  if (i + 1 < kMaxRuns && !IsEmpty(b->runs[i + 1])) MarkRunDeleted(b, i + 1);
}

}  // namespace

void MarkRunDeleted(LineBuffer* buffer, int index) {
  if (!buffer || index < 0 || index >= kMaxRuns) return;
  buffer->runs[index] = FormatRun{kDeletedRunByte, kDeletedRunByte, kDeletedRunByte};
}

BOOL ShiftFormatRuns(LineBuffer* buffer, int n) {
  if (!buffer || n == 0) return FALSE;
  const int k = CaretColumn;
  int i = 0;
  while (i < kMaxRuns && !IsEmpty(buffer->runs[i]) && buffer->runs[i].column < k) ++i;
  if (i < kMaxRuns && IsCode(buffer->runs[i], Code::PairSecond) && buffer->runs[i].column == k) ++i;
  for (; i < kMaxRuns && !IsEmpty(buffer->runs[i]); ++i) {
    int column = buffer->runs[i].column + n;
    buffer->runs[i].column = static_cast<BYTE>(std::clamp(column, 0, 255));
  }
  return TRUE;
}

BOOL DeleteFormatRunsAtCaret(LineBuffer* buffer, int n) {
  if (!buffer) return FALSE;
  BOOL released = FALSE;
  const int k = CaretColumn;
  for (int pos = k; pos < k + n && pos < kLineTextSize; ++pos) {
    const BYTE ch = static_cast<BYTE>(buffer->text[pos]);
    if (ch == 9 || ch == 0x1F) {
      for (int i = 0; i < kMaxRuns && !IsEmpty(buffer->runs[i]); ++i) {
        FormatRun& r = buffer->runs[i];
        if (r.column == k && IsCode(r, Code::InlineTab)) {
          MarkPairDeleted(buffer, i);
        } else if (r.column == k && IsCode(r, Code::Picture)) {
          ReleaseRunPicture(r.value);
          MarkPairDeleted(buffer, i);
          released = TRUE;
        } else if (r.column == k && IsCode(r, Code::OleObject) && InlineObjectExists(r.value)) {
          ReleaseRunOleObject(r.value);
          MarkPairDeleted(buffer, i);
          released = TRUE;
        } else if (r.column == k + 1 && IsCode(r, Code::PairSecond)) {
          // A second half whose first half is gone; only the half itself
          // goes, the runs after it keep their formats.
          MarkRunDeleted(buffer, i);
        }
      }
      NormaliseFormatRuns(buffer);
    }
    int i = 0;
    while (i < kMaxRuns && !IsEmpty(buffer->runs[i]) && buffer->runs[i].column <= k) ++i;
    for (; i < kMaxRuns && !IsEmpty(buffer->runs[i]); ++i) --buffer->runs[i].column;
  }
  NormaliseFormatRuns(buffer);
  return released;
}

int NormaliseFormatRuns(LineBuffer* buffer) {
  if (!buffer || IsEmpty(buffer->runs[0])) return 0;
  for (int i = 0; i < kMaxRuns; ++i)
    if (IsEmpty(buffer->runs[i])) MarkRunDeleted(buffer, i);
  const int length = buffer->textLength;
  RemoveDuplicates(buffer);
  for (int i = 0; i < kMaxRuns; ++i) {
    const FormatRun& r = buffer->runs[i];
    if (IsDeleted(r) || r.column < length) continue;
    if (r.column == length && IsCode(r, Code::PairSecond)) continue;
    MarkRunDeleted(buffer, i);
  }
  // Each pass that deletes a run shortens the list, so at most 60 passes.
  for (int pass = 0; pass <= kMaxRuns; ++pass) {
    SortAndCompact(buffer);
    if (!RemoveRedundant(buffer)) break;
  }
  PlaceholdersLastInColumn(buffer);
  ReuniteHalves(buffer, Code::InlineTab, 1);
  ReuniteHalves(buffer, Code::Picture, 2);
  ReuniteHalves(buffer, Code::OleObject, 3);
  buffer->runCount = static_cast<BYTE>(ListLength(buffer));
  return buffer->runCount;
}
