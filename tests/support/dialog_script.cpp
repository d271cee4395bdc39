// The scripted dialogs of the test harness (see dialog_script.h).
#include "support/dialog_script.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cctype>

#include "platform/user/dialog_internal.h"
#include "platform/user/user_input.h"

namespace support {

namespace {

// The instance that the dialog hooks report to. The hooks capture nothing and look here on each
// call. Not owned.
ScriptedDialogs* gActive = nullptr;

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// umlauts in a signed char would be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Window class names ignore case, so they are lowered once here and compared with lower-case
// literals elsewhere.
std::string ClassOf(HWND hwnd) {
  char name[64];
  GetClassName(hwnd, name, sizeof name);
  return Lower(name);
}

std::string TextOf(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  // One extra byte for the terminator that GetWindowText writes. The string is then cut to the
  // length really copied, which may be less than announced.
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  int got = GetWindowText(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(std::max(0, got)));
  return text;
}

// Needs className and style to be filled in already.
bool HasCheck(const ControlState& c) {
  return c.className == "button" && platform::user::IsCheckKind(c.style & BS_TYPEMASK);
}

// The entries of a list box or combo box through the generic messages, so
// this works for any control that answers them.
void ReadList(HWND hwnd, ControlState& c) {
  bool combo = c.className == "combobox";
  UINT countMsg = combo ? CB_GETCOUNT : LB_GETCOUNT;
  UINT lenMsg = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  UINT textMsg = combo ? CB_GETLBTEXT : LB_GETTEXT;
  UINT selMsg = combo ? CB_GETCURSEL : LB_GETCURSEL;
  LRESULT count = SendMessage(hwnd, countMsg, 0, 0);
  // An error result is negative and gives no entries. The upper bound keeps a control that answers
  // nonsense from running the loop without end.
  for (LRESULT i = 0; i < count && i < 0x10000; ++i) {
    LRESULT len = SendMessage(hwnd, lenMsg, static_cast<WPARAM>(i), 0);
    if (len < 0) len = 0;
    std::string item(static_cast<std::size_t>(len) + 1, '\0');
    LRESULT got =
        SendMessage(hwnd, textMsg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
    // The clamp turns an error into an empty entry and keeps the length within what was announced.
    item.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, len)));
    c.items.push_back(item);
  }
  LRESULT sel = SendMessage(hwnd, selMsg, 0, 0);
  c.selection = sel < 0 ? -1 : static_cast<int>(sel);
}

// Reports a change to the dialog as the control itself would, with the window in the low word of
// lParam and the code in the high word. Selecting by message does not notify the dialog, so its
// handler would otherwise not run.
void Notify(HWND dialog, HWND control, WORD code) {
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)),
              MAKELPARAM(control.Value(), code));
}

}  // namespace

// The pointer leads into this view and is valid only as long as the view is. Where ids repeat, the
// first control wins.
const ControlState* DialogView::Control(int id) const {
  for (const ControlState& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

// A missing control gives the same empty text as a control without text; use Control to tell them
// apart.
std::string DialogView::Text(int id) const {
  const ControlState* c = Control(id);
  return c ? c->text : std::string();
}

DialogView ReadDialog(HWND dialog) {
  DialogView view;
  // A window already destroyed gives an empty view.
  if (!IsWindow(dialog)) return view;
  view.templateName = platform::testing::DialogTemplateName(dialog);
  view.caption = TextOf(dialog);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    ControlState s;
    s.id = GetDlgCtrlID(c);
    s.className = ClassOf(c);
    s.text = TextOf(c);
    s.style = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
    s.visible = IsWindowVisible(c) != FALSE;
    s.enabled = IsWindowEnabled(c) != FALSE;
    // Only after className and style are set, as HasCheck reads both.
    if (HasCheck(s)) s.check = static_cast<int>(SendMessage(c, BM_GETCHECK, 0, 0));
    if (s.className == "listbox" || s.className == "combobox") ReadList(c, s);
    view.controls.push_back(s);
  }
  return view;
}

// Like the other steps, this only records an action that Run carries out later, so the text is
// captured by value. Returning the script allows chaining.
DialogScript& DialogScript::SetText(int id, const std::string& text) {
  actions_.push_back([id, text](HWND d) { SetDlgItemText(d, id, text.c_str()); });
  return *this;
}

DialogScript& DialogScript::Check(int id, UINT state) {
  actions_.push_back([id, state](HWND d) { CheckDlgButton(d, id, state); });
  return *this;
}

DialogScript& DialogScript::Choose(int id, const std::string& text) {
  actions_.push_back([id, text](HWND d) {
    HWND c = GetDlgItem(d, id);
    if (!c) return;
    bool combo = ClassOf(c) == "combobox";
    // The start index 0xFFFF, which is -1 in 16 bits, searches from the first entry. The text
    // matches entries that begin with it.
    SendMessage(c, combo ? CB_SELECTSTRING : LB_SELECTSTRING, 0xFFFF,
                reinterpret_cast<LPARAM>(text.c_str()));
    Notify(d, c, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
  });
  return *this;
}

DialogScript& DialogScript::ChooseIndex(int id, int index) {
  actions_.push_back([id, index](HWND d) {
    HWND c = GetDlgItem(d, id);
    if (!c) return;
    bool combo = ClassOf(c) == "combobox";
    SendMessage(c, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Notify(d, c, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
  });
  return *this;
}

// Clicks through the input layer at the centre of the control, in screen coordinates: edges 10 and
// 50 give 30. Whatever window lies at that point gets the click, unlike with Press, which
// addresses the dialog directly.
DialogScript& DialogScript::Click(int id) {
  actions_.push_back([id](HWND d) {
    HWND c = GetDlgItem(d, id);
    if (!c) return;
    RECT r;
    GetWindowRect(c, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    platform::user::InjectMouseMove(p);
    platform::user::InjectMouseButton(platform::user::MouseButton::Left, true, p);
    platform::user::InjectMouseButton(platform::user::MouseButton::Left, false, p);
  });
  return *this;
}

DialogScript& DialogScript::Press(int id) {
  actions_.push_back([id](HWND d) {
    HWND c = GetDlgItem(d, id);
    // Posted, not sent: the command is handled after the script has returned, so steps that follow
    // still find the dialog open.
    PostMessage(d, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(c.Value(), BN_CLICKED));
  });
  return *this;
}

DialogScript& DialogScript::Key(int vk) {
  actions_.push_back([vk](HWND) {
    platform::user::InjectKey(vk, true);
    platform::user::InjectKey(vk, false);
  });
  return *this;
}

// The snapshot is taken when the step's turn comes, so it shows the effect of the steps before it.
DialogScript& DialogScript::Read(std::function<void(const DialogView&)> reader) {
  actions_.push_back([reader](HWND d) { reader(ReadDialog(d)); });
  return *this;
}

DialogScript& DialogScript::Do(std::function<void(HWND)> action) {
  actions_.push_back(std::move(action));
  return *this;
}

void DialogScript::Run(HWND dialog) const {
  for (const auto& action : actions_) {
    // A step may close the dialog, and the remaining steps must not touch a destroyed window.
    if (!IsWindow(dialog)) return;
    action(dialog);
  }
}

ScriptedDialogs::ScriptedDialogs() {
  gActive = this;
  platform::testing::ClearDialogRecords();
  platform::testing::DialogHooks hooks;
  hooks.afterInit = [](HWND d, const std::string& name) {
    if (gActive) gActive->AfterInit(d, name);
  };
  hooks.beforeEnd = [](HWND d, const std::string&, int result) {
    if (gActive) gActive->BeforeEnd(d, result);
  };
  platform::testing::SetDialogHooks(hooks);
}

ScriptedDialogs::~ScriptedDialogs() {
  // The hooks go first, so that no dialog reports to an instance that is being destroyed.
  platform::testing::SetDialogHooks({});
  platform::testing::ClearDialogRecords();
  if (gActive == this) gActive = nullptr;
}

// Serves one dialog and is then removed. The reference leads into pending_ and ends with that
// entry, at its use or at Clear.
DialogScript& ScriptedDialogs::On(const std::string& templateName) {
  pending_.push_back({templateName, DialogScript{}, false});
  return pending_.back().script;
}

DialogScript& ScriptedDialogs::OnEvery(const std::string& templateName) {
  pending_.push_back({templateName, DialogScript{}, true});
  return pending_.back().script;
}

const std::vector<platform::testing::DialogRecord>& ScriptedDialogs::Records() const {
  return platform::testing::DialogRecords();
}

const OpenedDialog& ScriptedDialogs::Last(const std::string& templateName) const {
  for (auto it = opened_.rbegin(); it != opened_.rend(); ++it)
    if (strcasecmp(it->templateName.c_str(), templateName.c_str()) == 0) return *it;
  // Marks the test as failed but lets it continue, with an empty record for the caller to read.
  ADD_FAILURE() << "no dialog " << templateName << " was opened";
  static const OpenedDialog kNone{};
  return kNone;
}

void ScriptedDialogs::Clear() {
  pending_.clear();
  opened_.clear();
  platform::testing::ClearDialogRecords();
}

void ScriptedDialogs::AfterInit(HWND dialog, const std::string& name) {
  OpenedDialog opened;
  opened.templateName = name;
  opened.hwnd = dialog;
  // Taken before the script runs, so it shows the dialog as its own initialisation left it.
  opened.atInit = ReadDialog(dialog);
  auto match = [&](const Pending& p, bool every) {
    return p.every == every && strcasecmp(p.name.c_str(), name.c_str()) == 0;
  };
  // Scripts for a single use come before those for every opening, in the order they were added.
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const Pending& p) { return match(p, false); });
  if (it == pending_.end())
    it = std::find_if(pending_.begin(), pending_.end(),
                      [&](const Pending& p) { return match(p, true); });
  DialogScript script;
  if (it != pending_.end()) {
    opened.scripted = true;
    // Copied, because the entry may be erased next and a script that opens another dialog enters
    // this method again and changes pending_.
    script = it->script;
    if (!it->every) pending_.erase(it);
  }
  // Recorded before the script runs: if a step ends the dialog, BeforeEnd must already find the
  // entry.
  opened_.push_back(opened);
  script.Run(dialog);
}

void ScriptedDialogs::BeforeEnd(HWND dialog, int result) {
  for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) {
    // Window handles can be reused, so the search runs from the newest entry and skips those that
    // have ended.
    if (it->hwnd == dialog && !it->ended) {
      it->ended = true;
      it->result = result;
      it->atEnd = ReadDialog(dialog);
      return;
    }
  }
}

}  // namespace support
