// The message queue: sent messages (direct calls), posted messages, input
// messages, WM_QUIT, WM_PAINT synthesised from invalid windows and
// WM_TIMER from due timers, in that order of priority; PeekMessage's
// window and range filters; waiting; the clock; message filter hooks;
// registered messages.
#include <strings.h>

#include <chrono>
#include <deque>
#include <thread>

#include "layer_log.h"
#include "platform/display/display.h"
#include "platform/user/user_input.h"
#include "platform/user/user_internal.h"
#include "platform/user/user_private.h"

namespace platform::user {

// From input.cpp.
bool TakeInput(HWND filter, UINT first, UINT last, bool remove, MSG& out);
std::size_t InputCount();

namespace {

// One running timer. No WM_TIMER is stored for it: PeekMessage makes the message when due has
// passed, so a slow program finds one tick waiting and not a backlog. The order number settles
// which of two timers with the same due time goes first.
struct Timer {
  HWND hwnd;
  UINT id;
  UINT period;
  DWORD due;
  TIMERPROC proc;
  unsigned long long order;
};

struct Hook {
  HHOOK handle;
  int kind;
  HOOKPROC proc;
};

struct QueueState {
  std::deque<MSG> posted;
  bool quitPending = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  unsigned long long timerOrder = 0;
  UINT nextTimerId = 1;
  std::vector<Hook> hooks;  // most recent first
  WORD nextHook = 1;
  std::vector<std::string> registered;
  MSG current{};
  // serial and seen work as a pair: NoteArrival moves serial on, PeekMessage copies it to seen
  // before it searches, and WaitMessage returns at once while the two differ.
  unsigned long long serial = 0;  // bumped when something new arrives
  unsigned long long seen = 0;
  int starved = 0;
  std::function<void()> starvationHandler;
  bool manualClock = false;
  DWORD manualNow = 0;
};

QueueState& Q() {
  static QueueState q;
  return q;
}

constexpr std::size_t kMaxPosted = 100000;
constexpr int kStarveLimit = 1000;

// Both limits zero means no range filter. Otherwise both ends are included.
bool InRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

// The signed difference keeps the comparison right when the tick count wraps. With due 0xFFFFFFF0
// and now 0x00000010 the difference is 0x20, so the timer is due, though now is the smaller
// number. It holds while the two times lie less than 2^31 ms apart.
bool Due(DWORD due, DWORD now) {
  return static_cast<int32_t>(now - due) >= 0;
}

// Picks the timer that has been due longest, and the one with the lower order number on a tie. The
// result points into the timers vector, so it must not be kept across a SetTimer or KillTimer
// call.
Timer* NextDueTimer(HWND filter, DWORD now) {
  Timer* best = nullptr;
  for (Timer& t : Q().timers) {
    if (filter && t.hwnd != filter) continue;
    if (!Due(t.due, now)) continue;
    if (!best || static_cast<int32_t>(t.due - best->due) < 0 ||
        (t.due == best->due && t.order < best->order))
      best = &t;
  }
  return best;
}

POINT CursorNow() {
  POINT p;
  GetCursorPos(&p);
  return p;
}

// True when something can still arrive without outside input: a timer.
bool EarliestTimer(DWORD& due) {
  // due is left untouched when there are no timers, so callers must look at the result first.
  bool any = false;
  for (const Timer& t : Q().timers)
    if (!any || static_cast<int32_t>(t.due - due) < 0) {
      due = t.due;
      any = true;
    }
  return any;
}

}  // namespace

// Real time counts milliseconds from the first call and starts at 1000, the value UseManualClock
// also starts from. All due times come from here, so one clock serves both timers and message
// times.
DWORD Now() {
  if (Q().manualClock) return Q().manualNow;
  static const auto start = std::chrono::steady_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start);
  return static_cast<DWORD>(ms.count()) + 1000;
}

// GetMessageTime and GetMessagePos answer from this copy. PeekMessage and DispatchMessage both set
// it.
void NoteCurrentMessage(const MSG& msg) {
  Q().current = msg;
}

void NoteArrival() {
  ++Q().serial;
}

bool PostInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool front) {
  QueueState& q = Q();
  if (q.posted.size() >= kMaxPosted) {
    LayerLog("PostMessage: the queue is full, message 0x%04X dropped", message);
    return false;
  }
  // The time and cursor position are those of the posting, not of the later retrieval.
  MSG m{hwnd, message, wParam, lParam, Now(), CursorNow()};
  if (front)
    q.posted.push_front(m);
  else
    q.posted.push_back(m);
  NoteArrival();
  return true;
}

void ForgetWindowTimers(HWND hwnd) {
  auto& t = Q().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }),
          t.end());
}

void ForgetWindowMessages(HWND hwnd) {
  auto& p = Q().posted;
  p.erase(std::remove_if(p.begin(), p.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
          p.end());
}

// Registered message names and the counters for timers, hooks and arrivals are kept, so a number
// handed out by RegisterWindowMessage still stands after a reset.
void ResetQueue() {
  QueueState& q = Q();
  q.posted.clear();
  q.quitPending = false;
  q.quitCode = 0;
  q.timers.clear();
  q.hooks.clear();
  q.current = MSG{};
  q.starved = 0;
  q.starvationHandler = nullptr;
  q.manualClock = false;
  q.manualNow = 0;
}

void SetStarvationHandler(std::function<void()> handler) {
  Q().starvationHandler = std::move(handler);
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

void platform::testing::UseManualClock(bool manual) {
  QueueState& q = Q();
  // Only the change from real to manual time sets the clock to 1000. Asking for manual time again
  // leaves the time reached so far.
  if (manual && !q.manualClock) q.manualNow = 1000;
  q.manualClock = manual;
}

void platform::testing::AdvanceClock(DWORD ms) {
  Q().manualNow += ms;
  // Counts as an arrival so that the next WaitMessage returns and the timers are checked against
  // the new time.
  NoteArrival();
}

int platform::testing::QueuedMessageCount() {
  return static_cast<int>(Q().posted.size() + InputCount());
}

bool platform::testing::NextTimerDue(DWORD& due) {
  return EarliestTimer(due);
}

DWORD GetTickCount() {
  return Now();
}
DWORD GetCurrentTime() {
  return Now();
}

// Runs the window procedure directly, before returning, and so overtakes whatever is queued. A
// broadcast calls itself for each top-level window and drops their results.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevelWindows()) SendMessage(h, message, wParam, lParam);
    return 0;
  }
  Window* w = PeekWindow(hwnd);
  if (!w) {
    LayerLog("SendMessage: message 0x%04X to no window %u", message, hwnd.Value());
    return 0;
  }
  return CallWindowProc(w->proc, hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : Desktop()->children) PostInternal(h, message, wParam, lParam, false);
    // The result is TRUE whatever became of the single posts.
    return TRUE;
  }
  if (!PeekWindow(hwnd)) {
    LayerLog("PostMessage: message 0x%04X to no window %u", message, hwnd.Value());
    return FALSE;
  }
  return PostInternal(hwnd, message, wParam, lParam, false);
}

void PostQuitMessage(int exitCode) {
  // Quitting is a flag and not a queue entry, which lets posted and input messages go first. A
  // second call before WM_QUIT is taken replaces the exit code.
  Q().quitPending = true;
  Q().quitCode = exitCode;
  NoteArrival();
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT flags) {
  QueueState& q = Q();
  bool remove = (flags & PM_REMOVE) != 0;
  // The clock is read once, and only when something needs it: a caret to
  // blink, a timer to check, or a message made here.
  DWORD now = 0;
  bool clockRead = false;
  auto clock = [&]() {
    if (!clockRead) {
      now = Now();
      clockRead = true;
    }
    return now;
  };
  if (CaretOwned()) CaretTick(clock());
  // Taken before the search, so that anything arriving from here on makes the next WaitMessage
  // return at once.
  q.seen = q.serial;
  MSG found{};
  bool have = false;

  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (hwnd && it->hwnd != hwnd) continue;
    if (!InRange(it->message, first, last)) continue;
    found = *it;
    // Erasing invalidates the iterator, so the message is copied first and the loop left straight
    // after.
    if (remove) q.posted.erase(it);
    have = true;
    break;
  }
  if (!have) have = TakeInput(hwnd, first, last, remove, found);
  // WM_QUIT belongs to no window, so a peek with a window filter does not find it and leaves the
  // flag set.
  if (!have && q.quitPending && !hwnd && InRange(WM_QUIT, first, last)) {
    found = MSG{HWND(), WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, clock(), CursorNow()};
    if (remove) q.quitPending = false;
    have = true;
  }
  // Nothing is taken off here, even with PM_REMOVE: the message comes back for as long as
  // NextWindowToPaint names a window.
  if (!have && InRange(WM_PAINT, first, last)) {
    if (HWND p = NextWindowToPaint(hwnd)) {
      found = MSG{p, WM_PAINT, 0, 0, clock(), CursorNow()};
      have = true;
    }
  }
  // lParam carries the timer procedure, which DispatchMessage calls in place of the window
  // procedure.
  if (!have && !q.timers.empty() && InRange(WM_TIMER, first, last)) {
    if (Timer* t = NextDueTimer(hwnd, clock())) {
      found =
          MSG{t->hwnd, WM_TIMER,   static_cast<WPARAM>(t->id), reinterpret_cast<LPARAM>(t->proc),
              now,     CursorNow()};
      // The next tick counts from now and not from the missed due time. A 100 ms timer due at 1000
      // but fetched at 1350 is next due at 1450, and the ticks between are dropped.
      if (remove) t->due = now + t->period;
      have = true;
    }
  }
  if (!have) return FALSE;
  q.starved = 0;
  NoteCurrentMessage(found);
  if (msg) *msg = found;
  return TRUE;
}

// Works on its own copy, so the WM_QUIT test holds even when msg is null.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  MSG m{};
  while (!PeekMessage(&m, hwnd, first, last, PM_REMOVE)) WaitMessage();
  if (msg) *msg = m;
  return m.message != WM_QUIT;
}

void WaitMessage() {
  QueueState& q = Q();
  // Something arrived after the last search, so the caller must look again before any wait.
  if (q.serial != q.seen) {
    q.seen = q.serial;
    return;
  }
  DWORD now = Now();
  DWORD due = 0;
  bool future = false;
  // Looks only for timers still to come. One that is already due was open to the last peek, and
  // waiting for it would give a time of zero or less.
  for (const Timer& t : q.timers)
    if (!Due(t.due, now) && (!future || static_cast<int32_t>(t.due - due) < 0)) {
      due = t.due;
      future = true;
    }
  display::Backend& backend = display::CurrentBackend();
  // Manual time jumps straight to the next due time without sleeping. With the clock at 1000 and
  // timers due at 1400 and 2000 it moves to 1400.
  if (q.manualClock && future) {
    q.manualNow = due;
    q.seen = q.serial;
    return;
  }
  if (!q.manualClock && backend.CanReceiveInput()) {
    // The wait is cut off at the next timer; -1 is passed when none is pending.
    backend.WaitForInput(future ? static_cast<int>(due - now) : -1);
    q.seen = q.serial;
    return;
  }
  if (!q.manualClock && future) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int32_t>(due - now)));
    return;
  }
  // Reached when neither a coming timer nor input can end the wait. The first such call is logged,
  // and after kStarveLimit of them with no message found between, the handler runs or QueueStarved
  // is thrown. PeekMessage clears the count whenever it finds a message.
  if (q.starved++ == 0) LayerLog("WaitMessage: nothing can arrive");
  if (q.starved >= kStarveLimit) {
    q.starved = 0;
    if (q.starvationHandler)
      q.starvationHandler();
    else
      throw QueueStarved();
  }
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  NoteCurrentMessage(*msg);
  // This comes before the window check because a timer with a procedure need not have a window.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  Window* w = PeekWindow(msg->hwnd);
  if (!w) return 0;
  return CallWindowProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// All messages are sent by the one task of the program, so no message is
// ever sent from another task.
BOOL InSendMessage() {
  return FALSE;
}
BOOL ReplyMessage(LRESULT) {
  return TRUE;
}

// The number is 0xC000 plus the place in the list, so the third name gets 0xC002. Names match
// without regard to case, and since entries are not removed a number keeps its meaning. Zero
// reports an empty name or a full list.
UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name) return 0;
  auto& r = Q().registered;
  for (std::size_t i = 0; i < r.size(); ++i)
    if (strcasecmp(r[i].c_str(), name) == 0) return static_cast<UINT>(0xC000 + i);
  if (r.size() >= 0x3FFF) return 0;
  r.emplace_back(name);
  return static_cast<UINT>(0xC000 + r.size() - 1);
}

LONG GetMessageTime() {
  return static_cast<LONG>(Q().current.time);
}
DWORD GetMessagePos() {
  const POINT& p = Q().current.pt;
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

// ---------------------------------------------------------------------------
// Timers

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
  QueueState& q = Q();
  if (hwnd && !LookupWindow(hwnd, "SetTimer")) return 0;
  // A period of zero would make the timer due again at the very moment it was fetched.
  if (elapse == 0) elapse = 1;
  // Without a window the caller's id is ignored and a new one given out, which KillTimer then
  // needs along with the null window.
  if (!hwnd) id = q.nextTimerId++;
  // Setting a window's timer again restarts it in place with the new period and procedure; it
  // keeps its order number. The scroll bar's repeat relies on this to change its pace.
  for (Timer& t : q.timers)
    if (t.hwnd == hwnd && t.id == id && hwnd) {
      t.period = elapse;
      t.due = Now() + elapse;
      t.proc = proc;
      return id ? id : 1;
    }
  q.timers.push_back(Timer{hwnd, id, elapse, Now() + elapse, proc, q.timerOrder++});
  // An id of 0 is reported as 1, because a zero result means failure.
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto& t = Q().timers;
  auto it = std::find_if(t.begin(), t.end(),
                         [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (it == t.end()) return FALSE;
  t.erase(it);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Hooks

HOOKPROC SetWindowsHook(int kind, HOOKPROC proc) {
  QueueState& q = Q();
  HOOKPROC previous = nullptr;
  // The newest hook stands first, so the first match is the one that was in force.
  for (const Hook& h : q.hooks)
    if (h.kind == kind) {
      previous = h.proc;
      break;
    }
  SetWindowsHookEx(kind, proc, HINSTANCE(), HTASK());
  return previous;
}

BOOL UnhookWindowsHook(int kind, HOOKPROC proc) {
  auto& hooks = Q().hooks;
  // Takes off the most recent match; the same procedure set twice must be unhooked twice.
  auto it = std::find_if(hooks.begin(), hooks.end(),
                         [&](const Hook& h) { return h.kind == kind && h.proc == proc; });
  if (it == hooks.end()) return FALSE;
  hooks.erase(it);
  return TRUE;
}

LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HOOKPROC* next) {
  if (!next || !*next) return 0;
  return (*next)(code, wParam, lParam);
}

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, HTASK) {
  QueueState& q = Q();
  if (!proc) return HHOOK();
  HHOOK handle(q.nextHook++);
  // Zero is skipped when the counter wraps, since a null handle is the answer for a missing
  // procedure.
  if (q.nextHook == 0) q.nextHook = 1;
  q.hooks.insert(q.hooks.begin(), Hook{handle, kind, proc});
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto& hooks = Q().hooks;
  auto it =
      std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == hooks.end()) {
    LayerLog("UnhookWindowsHookEx: no hook %u", hook.Value());
    return FALSE;
  }
  hooks.erase(it);
  return TRUE;
}

// Goes on from the given hook to the next older one of the same kind, passing over other kinds. An
// unknown handle or the end of the chain gives 0.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  auto& hooks = Q().hooks;
  auto it =
      std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == hooks.end()) return 0;
  int kind = it->kind;
  for (++it; it != hooks.end(); ++it)
    if (it->kind == kind) return it->proc(code, wParam, lParam);
  return 0;
}

// Calls just the newest message filter hook. Older ones run only if that hook passes the call on,
// and a nonzero result tells the caller the message was handled.
BOOL CallMsgFilter(LPMSG msg, int code) {
  for (const Hook& h : Q().hooks)
    if (h.kind == WH_MSGFILTER) {
      HOOKPROC proc = h.proc;
      return proc(code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
    }
  return FALSE;
}
