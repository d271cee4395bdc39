// MessageBox and MessageBeep: the box's decisions (buttons, default
// button, what Esc gives), the recording and scripting for tests, and the
// box itself, a modal window of the layer with its icon, wrapped text and
// buttons, run in the layer's modal loop.
#include <algorithm>
#include <deque>
#include <optional>

#include "platform/display/display.h"
#include "layer_log.h"
#include "modal_loop.h"
#include "msgbox_window.h"
#include "user_internal.h"

namespace platform {
namespace {

// Answers a MessageBox call either from a script or by showing a real window and running the modal
// loop until something finishes it. Both paths meet in the one Script object behind State():
// MessageBox appends a record before it looks for an answer and writes the result back afterwards.
// The style bits alone decide the buttons, the default, what Esc gives and what an unanswered box
// returns, and the real window uses the same functions for this. MessageBeep leaves a pending mark
// that the next MessageBox moves into its record.
struct Script {
  bool on = false;
  std::deque<int> answers;
  std::function<int(const testing::MessageBoxRecord&)> responder;
  std::vector<testing::MessageBoxRecord> records;
  std::vector<UINT> beeps;
  bool beepPending = false;
  UINT lastBeep = 0;
};

Script& State() {
  static Script script;
  return script;
}

std::vector<HWND> gOpenBoxes;

// Asks the responder first; a 0 from it means it has no answer, and only then is the front of the
// queue used up. If both give nothing, the record counts as unanswered and the style supplies the
// result. The id is not checked against the buttons of the style.
int ScriptedAnswer(testing::MessageBoxRecord& record) {
  Script& s = State();
  int result = 0;
  if (s.responder) result = s.responder(record);
  if (result == 0 && !s.answers.empty()) {
    result = s.answers.front();
    s.answers.pop_front();
  }
  record.answered = result != 0;
  if (result == 0) result = testing::MessageBoxUnansweredResult(record.style);
  return result;
}

// Disables every enabled top-level window of the program for a box that
// is modal for the whole program, and enables them again on the way out.
class ProgramModality {
 public:
  explicit ProgramModality(HWND except) : except_(except) {
    EnumWindows(
        [](HWND hwnd, LPARAM self) {
          auto* me = reinterpret_cast<ProgramModality*>(self);
          // A window that is already disabled is left out, so the destructor does not enable
          // something the program had disabled itself.
          if (!(hwnd == me->except_) && IsWindowEnabled(hwnd)) me->disabled_.push_back(hwnd);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
    // Disabling waits until the enumeration is over, because EnableWindow can run window
    // procedures that change the windows being walked.
    for (HWND hwnd : disabled_) EnableWindow(hwnd, FALSE);
  }
  ~ProgramModality() {
    // A listed window may have been destroyed while the box was up, hence the check.
    for (HWND hwnd : disabled_)
      if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  }
  ProgramModality(const ProgramModality&) = delete;
  ProgramModality& operator=(const ProgramModality&) = delete;

 private:
  HWND except_;
  std::vector<HWND> disabled_;
};

int RunBox(HWND owner, const std::string& text, const std::string& caption, UINT style,
           bool& answered) {
  HWND ownerTop = owner ? user::TopLevelOf(owner) : HWND();
  MessageBoxWindow box;
  if (!box.Create(ownerTop, text, caption, style)) return 0;
  gOpenBoxes.push_back(box.Handle());
  // Takes the box off the list on every way out, exceptions included. It keeps its own copy of the
  // handle because box.Handle() is null after Destroy.
  struct Forget {
    HWND hwnd;
    ~Forget() { std::erase(gOpenBoxes, hwnd); }
  } forget{box.Handle()};

  // A box with an owner disables only that owner, through loop.disableOwner; only an ownerless box
  // with one of these two bits disables the rest of the program.
  bool programModal = !ownerTop && (style & (MB_SYSTEMMODAL | MB_TASKMODAL));
  std::optional<ProgramModality> modality;
  if (programModal) modality.emplace(box.Handle());

  // In a session that can get no input from outside (headless, nothing
  // queued, no timer), a box nobody answers would wait for ever; it closes
  // as unanswered instead.
  int idlePasses = 0;
  user::ModalLoop loop;
  loop.owner = ownerTop;
  loop.loopWindow = box.Handle();
  loop.filterCode = MSGF_DIALOGBOX;
  loop.disableOwner = true;
  loop.done = [&] {
    if (box.Finished()) return true;
    MSG peek;
    // PM_NOREMOVE leaves the message for the loop itself. A waiting message resets the count, so
    // the third empty pass in a row ends the box.
    if (PeekMessage(&peek, HWND(), 0, 0, PM_NOREMOVE)) {
      idlePasses = 0;
    } else if (!display::CurrentBackend().CanReceiveInput() && ++idlePasses > 2) {
      box.Finish(testing::MessageBoxUnansweredResult(style), false);
      return true;
    }
    return false;
  };
  // Keys go to the box before they are dispatched, so the button controls do not act on them a
  // second time.
  loop.preTranslate = [&box](MSG& msg) { return box.TakeKey(msg); };
  loop.onExit = [&box] { box.Destroy(); };
  user::ModalEnd end = user::RunModalLoop(loop);
  answered = box.Answered();
  // A quit that arrives before a choice gives the unanswered result; a choice made before the quit
  // still counts.
  int result = end == user::ModalEnd::Quit && !box.Finished()
                   ? testing::MessageBoxUnansweredResult(style)
                   : box.Result();
  if (end == user::ModalEnd::Quit && !box.Finished()) answered = false;
  box.Destroy();
  if (ownerTop && IsWindow(ownerTop)) SetActiveWindow(ownerTop);
  return result;
}

}  // namespace

namespace testing {

// The order is the order on screen from left to right, and the default button's index counts in
// it. Type values without a case of their own get the single OK.
std::vector<int> MessageBoxButtons(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int MessageBoxDefaultButton(UINT style) {
  std::vector<int> buttons = MessageBoxButtons(style);
  // MB_YESNO with MB_DEFBUTTON2 gives index 1 and so IDNO; MB_DEFBUTTON3 gives index 2, past the
  // two buttons, and falls back to IDYES.
  std::size_t index = (style & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons[0];
}

int MessageBoxEscapeResult(UINT style) {
  std::vector<int> buttons = MessageBoxButtons(style);
  if (std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end()) return IDCANCEL;
  if (buttons.size() == 1) return IDOK;
  // Yes/No and Abort/Retry/Ignore have no neutral way out: 0 tells the callers to ignore Esc and
  // the close command.
  return 0;
}

int MessageBoxUnansweredResult(UINT style) {
  int escape = MessageBoxEscapeResult(style);
  // An OK/Cancel box gives IDCANCEL even when OK is the default, while Yes/No has no Esc result
  // and gives its default button.
  return escape ? escape : MessageBoxDefaultButton(style);
}

void SetMessageBoxScripting(bool on) {
  State().on = on;
}
bool MessageBoxScripting() {
  return State().on;
}
void PushMessageBoxAnswer(int id) {
  State().answers.push_back(id);
}
void SetMessageBoxResponder(std::function<int(const MessageBoxRecord&)> responder) {
  State().responder = std::move(responder);
}
const std::vector<MessageBoxRecord>& MessageBoxRecords() {
  return State().records;
}
// The scripting switch and the responder stay as they are.
void ClearMessageBoxRecords() {
  Script& s = State();
  s.records.clear();
  s.answers.clear();
  s.beeps.clear();
  s.beepPending = false;
  s.lastBeep = 0;
}
const std::vector<UINT>& Beeps() {
  return State().beeps;
}
HWND ActiveMessageBox() {
  // Boxes can be nested; the last one opened is the innermost.
  return gOpenBoxes.empty() ? HWND() : gOpenBoxes.back();
}

}  // namespace testing
}  // namespace platform

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  using platform::testing::MessageBoxRecord;
  platform::Script& s = platform::State();
  if (owner && !IsWindow(owner)) {
    // A box for a window that is gone still shows, without an owner.
    platform::LayerLog("MessageBox: owner %u is no window", static_cast<WORD>(owner));
    owner = HWND();
  }
  MessageBoxRecord record;
  record.owner = owner;
  record.text = text ? text : "";
  record.captionNull = caption == nullptr;
  record.caption = caption ? caption : "";
  record.style = style;
  record.beepBefore = s.beepPending;
  record.beepType = s.lastBeep;
  // The beep belongs to this box alone. beepType still holds the last beep's type when beepBefore
  // is false.
  s.beepPending = false;
  s.records.push_back(record);
  // An index is kept instead of a reference, because a responder or a nested box can append
  // records and move the vector's storage, or clear it.
  std::size_t index = s.records.size() - 1;

  int result;
  bool answered = true;
  if (s.on) {
    result = platform::ScriptedAnswer(record);
    answered = record.answered;
  } else {
    // The record keeps the empty caption and captionNull; only the window shows the substitute
    // title.
    result =
        platform::RunBox(owner, record.text, caption ? record.caption : "Fehler", style, answered);
  }
  if (index < s.records.size()) {
    s.records[index].result = result;
    s.records[index].answered = answered;
  }
  return result;
}

void MessageBeep(UINT type) {
  platform::Script& s = platform::State();
  s.beeps.push_back(type);
  s.beepPending = true;
  s.lastBeep = type;
  platform::display::CurrentBackend().Beep();
}
