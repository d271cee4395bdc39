// Run-time prompts in stored query texts (see program_prompts.h).
#include "store/program_prompts.h"

#include <cstring>
#include <string>
#include <string_view>

#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "store/record_cache.h"
#include "view/docwindow.h"

char ProgramAnswer[kProgramAnswerSize];
BYTE ProgramPromptError = 0;
BOOL TemplateCollecting = 0;

namespace {

constexpr UINT kPromptDialogString = 22706;  // "DISPLAYEDIT"
constexpr UINT kProposalMarkString = 22497;  // "]"
constexpr int kAnswerControl = 101;
constexpr int kQuestionControl = 102;
constexpr BYTE kBlankRun = 27;
constexpr BYTE kLineBreak = 28;

// The prompt text of the prompt being asked, and the proposal the dialog
// showed (what Cancel leaves as the answer).
std::string gPromptText;
std::string gProposal;
// Set while CollectProgramText is inside a brace command: an answer there
// stands inside other text.
bool gInsideBrace = false;

bool EndsText(BYTE b) {
  return b == 0 || b == 1;
}

// The number of blanks a blank code stands for (0 for other bytes).
int BlankCount(BYTE b) {
  return (b >= 2 && b <= 26) || (b >= 29 && b <= 31) ? b : 0;
}

// Appends bytes at the end of QueryText, cut at its area.
void AppendToQuery(std::string_view bytes) {
  if (!QueryText || bytes.empty()) return;
  std::size_t capacity = QueryTextCapacity();
  std::size_t have = strnlen(QueryText, capacity);
  std::size_t add = std::min(bytes.size(), capacity - have);
  std::memcpy(QueryText + have, bytes.data(), add);
  QueryText[have + add] = 0;
}

BYTE LastQueryByte() {
  if (!QueryText) return 0;
  std::size_t have = strnlen(QueryText, QueryTextCapacity());
  return have ? static_cast<BYTE>(QueryText[have - 1]) : 0;
}

// Reads the prompt text from `p` up to the closing quote `q`, a line break
// or the end, with blank codes expanded; leaves `p` on what ended it.
std::string ReadPromptText(const BYTE*& p, BYTE q) {
  std::string text;
  auto add = [&](std::size_t n, char c) {
    if (text.size() < kProgramAnswerSize - 1)
      text.append(std::min(n, kProgramAnswerSize - 1 - text.size()), c);
  };
  while (*p != q && *p != kLineBreak && !EndsText(*p)) {
    if (*p == kBlankRun) {
      if (p[1] == 0) {
        ++p;
        break;
      }
      add(p[1], ' ');
      p += 2;
      continue;
    }
    int blanks = BlankCount(*p);
    add(blanks ? static_cast<std::size_t>(blanks) : 1, blanks ? ' ' : static_cast<char>(*p));
    ++p;
  }
  return text;
}

void SetAnswer(const std::string& answer) {
  std::size_t n = std::min(answer.size(), kProgramAnswerSize - 1);
  std::memcpy(ProgramAnswer, answer.data(), n);
  ProgramAnswer[n] = 0;
}

// The question and the proposal of a prompt text.
void SplitPrompt(const std::string& text, std::string& question, std::string& proposal) {
  char mark[8];
  LoadText(kProposalMarkString, mark, sizeof mark);
  std::size_t at = mark[0] ? text.find(mark) : std::string::npos;
  if (at == std::string::npos) {
    question = text;
    proposal.clear();
    return;
  }
  question = text.substr(0, at);
  proposal = text.substr(at + std::strlen(mark));
  if (proposal.size() >= 2 && proposal.front() == '[' && proposal.back() == ']')
    proposal = proposal.substr(1, proposal.size() - 2);
}

bool AskPrompt() {
  char name[32];
  LoadText(kPromptDialogString, name, sizeof name);
  return DialogBox(platform::ProgramInstance(), name, FrameWindow, DISPLAYEDITMSGPROC) == 1;
}

// The field rule: while a template is collected, an answer with a blank
// that stands inside other text goes into square brackets.
std::string ApplyFieldRule(const std::string& answer, BYTE after) {
  bool insideText = gInsideBrace || after >= 32 || LastQueryByte() >= 32;
  if (TemplateCollecting && !answer.empty() && answer[0] != '[' &&
      answer.find(' ') != std::string::npos && insideText)
    return "[" + answer + "]";
  return answer;
}

}  // namespace

void CollectProgramText(LPCSTR text) {
  if (!text) return;
  gInsideBrace = false;
  const BYTE* p = reinterpret_cast<const BYTE*>(text);
  const BYTE* chunk = p;
  auto flush = [&] {
    AppendToQuery(std::string_view(reinterpret_cast<const char*>(chunk),
                                   static_cast<std::size_t>(p - chunk)));
  };
  while (!EndsText(*p)) {
    if (*p == kBlankRun && p[1] != 0) {
      p += 2;
      continue;
    }
    if ((*p == '"' || *p == '\'') && p[1] == *p) {
      flush();
      p = reinterpret_cast<const BYTE*>(PromptProgramValue(reinterpret_cast<LPCSTR>(p + 1)));
      chunk = p;
      continue;
    }
    if (*p == '{') gInsideBrace = true;
    if (*p == '}') gInsideBrace = false;
    ++p;
  }
  flush();
  gInsideBrace = false;
}

LPCSTR PromptProgramValue(LPCSTR scan) {
  if (!scan) return scan;
  const BYTE* p = reinterpret_cast<const BYTE*>(scan);
  const BYTE q = *p++;
  if (*p == '"') {
    // No prompt text: the last answer is used again.
    ++p;
    AppendToQuery(ApplyFieldRule(ProgramAnswer, *p));
    return reinterpret_cast<LPCSTR>(p);
  }
  gPromptText = ReadPromptText(p, q);
  SetAnswer(gPromptText);
  bool ok = AskPrompt();
  if (*p == q) ++p;
  if (!ok) {
    if (CurrentDocWindow) InvalidateRect(CurrentDocWindow, nullptr, TRUE);
    ProgramPromptError = 1;
    return reinterpret_cast<LPCSTR>(p);
  }
  AppendToQuery(ApplyFieldRule(ProgramAnswer, *p));
  return reinterpret_cast<LPCSTR>(p);
}

BOOL DISPLAYEDITMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterOverFrame(dialog, 0);
      std::string question;
      SplitPrompt(gPromptText, question, gProposal);
      SetDlgItemText(dialog, kQuestionControl, question.c_str());
      SetDlgItemText(dialog, kAnswerControl, gProposal.c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK) {
        char typed[kProgramAnswerSize] = {};
        GetDlgItemText(dialog, kAnswerControl, typed, sizeof typed);
        SetAnswer(typed);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        SetAnswer(gProposal);
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
