// The search list and the dialog-side steps over it (see search_list.h).
#include "querydlg/search_list.h"

#include <cstring>
#include <string>

#include "querydlg/query_common.h"
#include "store/program_prompts.h"
#include "store/record_cache.h"

// These routines carry query clauses between the stored list, the clause dialogs and QueryText.
// SplitClauseConnector must run before LoadClauseIntoDialogs, which reads only the body left in
// ClauseBodyBuffer. The two Format routines share ClauseDisplayText: one replaces it, the other
// appends to it. WriteSearchListRunForm uses QueryText first as scratch space for prompt answers
// and then as the destination of the joined list.
SearchListTable SearchList;
WORD SearchListIndex = 0;
char ConnectorBuffer[kConnectorBufferSize];
char ClauseBodyBuffer[kClauseBodySize];
char ClauseDisplayText[kSearchClauseSize];

namespace {

// `size` must be at least 1, because size - 1 would wrap at 0. The result is always terminated: 13
// bytes hold at most 12 characters. `text` must not overlap `buffer`, as memcpy is used.
void CopyCut(char* buffer, std::size_t size, std::string_view text) {
  std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  std::memset(buffer + n, 0, size - n);
}

}  // namespace

void FormatClauseForList(HWND dialog, const char* clause) {
  ClauseDisplay display = FormatClauseText(clause ? clause : "", FileFieldChar());
  CopyCut(ClauseDisplayText, sizeof ClauseDisplayText, display.text);
  if (display.tally && dialog) CheckDlgButton(dialog, kCountSelectedBox, BST_CHECKED);
}

void FormatConnectorPrefix(const char** clause) {
  if (!clause || !*clause) return;
  // The later step is clamped to what is left of the clause, so the pointer stops at the
  // terminator at the latest.
  std::string_view prefix = ConnectorText(ConnectorOf(*clause));
  std::size_t have = strnlen(ClauseDisplayText, sizeof ClauseDisplayText);
  // A separate copy is needed because CopyCut may not read from the buffer it writes.
  std::string text(ClauseDisplayText, have);
  text += prefix;
  CopyCut(ClauseDisplayText, sizeof ClauseDisplayText, text);
  *clause += std::min(prefix.size(), std::strlen(*clause));
}

void SplitClauseConnector() {
  // Cleared before the index check, so an index past the table leaves both halves empty instead of
  // holding the previous entry.
  std::memset(ConnectorBuffer, 0, sizeof ConnectorBuffer);
  std::memset(ClauseBodyBuffer, 0, sizeof ClauseBodyBuffer);
  if (SearchListIndex >= kSearchListEntries) return;
  SplitEntry split = SplitClauseText(ClauseOf(SearchList[SearchListIndex]));
  CopyCut(ConnectorBuffer, sizeof ConnectorBuffer, split.connector);
  CopyCut(ClauseBodyBuffer, sizeof ClauseBodyBuffer, split.body);
}

void LoadClauseIntoDialogs(HWND dialog) {
  std::string_view body(ClauseBodyBuffer, strnlen(ClauseBodyBuffer, sizeof ClauseBodyBuffer));
  switch (ReloadTargetOf(body)) {
    case ReloadTarget::Date:
      gDateDialogState.values = ParseDateClause(body, FileDateCode());
      gDateDialogState.reloaded = true;
      CopyCut(gDateDialogState.clause, sizeof gDateDialogState.clause, body);
      // Runs last, since the rebuild may draw on the values and the clause set above.
      if (RebuildDateClause) RebuildDateClause();
      return;
    case ReloadTarget::Vicinity:
      gVicinityDialogState.values = ParseVicinityClause(body);
      gVicinityDialogState.reloaded = true;
      CopyCut(VicinityQueryClause, sizeof VicinityQueryClause, body);
      // A vicinity clause is also the in-field dialog's previous clause.
      CopyCut(InFieldQueryClause, sizeof InFieldQueryClause, body);
      return;
    case ReloadTarget::InField:
      CopyCut(InFieldQueryClause, sizeof InFieldQueryClause, body);
      return;
    case ReloadTarget::Prompt:
      CopyCut(PromptQueryClause, sizeof PromptQueryClause, body);
      return;
    case ReloadTarget::Numeric:
      CopyCut(NumericQueryClause, sizeof NumericQueryClause, body);
      return;
    case ReloadTarget::Sort: {
      CopyCut(SelectionSortClause, sizeof SelectionSortClause, body);
      int count = 0;
      SortKeyList = ParseSortClause(body, &count);
      SortKeyCount = count;
      return;
    }
    case ReloadTarget::Tally:
      if (dialog) CheckDlgButton(dialog, kCountSelectedBox, BST_CHECKED);
      return;
    case ReloadTarget::Delete:
      return;
    case ReloadTarget::Word:
      CopyCut(WordQueryClause, sizeof WordQueryClause, body);
      return;
  }
}

bool WriteSearchListRunForm() {
  // Room for every entry and its separator before the prompts are asked:
  // PromptProgramValue appends each answer at the end of QueryText.
  if (!PutQueryText(std::string(kSearchListEntries * kSearchClauseSize, ' '))) return false;
  QueryText[0] = 0;
  std::string joined = SearchListRunForm(SearchList, [](std::string_view prompt) -> std::optional<std::string> {
    // For the prompt Name this builds ""Name" and passes "Name", so the byte before the passed
    // pointer is a quote too.
    std::string text = "\"\"" + std::string(prompt) + "\"";
    QueryText[0] = 0;
    // Cleared beforehand so that an older error is not taken for a cancelled prompt.
    ProgramPromptError = 0;
    PromptProgramValue(text.c_str() + 1);
    if (ProgramPromptError) {
      ProgramPromptError = 0;
      QueryText[0] = 0;
      return std::nullopt;
    }
    std::string answer(QueryText);
    QueryText[0] = 0;
    return answer;
  });
  // Stored only now, because each prompt empties QueryText.
  return PutQueryText(joined);
}
