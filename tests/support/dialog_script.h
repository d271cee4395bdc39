// Dialogs in the system's tests: while a ScriptedDialogs is alive, every
// dialog the program opens is recorded (template name, owner, modal or
// not, the lParam, how and with which value it ended), and a script given
// for its template name runs as soon as WM_INITDIALOG has been handled:
// set texts, check buttons, choose list entries, click or press buttons,
// send keys, read what the dialog shows. What every control shows is kept
// twice per dialog: right after WM_INITDIALOG (before the script acts)
// and when the dialog ends.
//
// A dialog nobody answers does not hang a headless test: once nothing is
// queued for a few passes of its loop, the layer sends it IDCANCEL as Esc
// would (ending CancelledIdle); if the program ignores that, the layer
// ends it with IDCANCEL itself (ending ForcedIdle). Presses and keys of a
// script are queued, so they reach the dialog inside its own loop, in
// order, after everything the dialog posted to itself in WM_INITDIALOG.
#pragma once

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "windows.h"

namespace support {

// One control of a dialog as the user sees it.
struct ControlState {
  int id = 0;
  std::string className;  // lower case: "button", "edit", "static", "listbox", ...
  std::string text;
  DWORD style = 0;
  bool visible = false;
  bool enabled = false;
  int check = -1;  // check boxes and radio buttons: BM_GETCHECK; otherwise -1
  // List boxes and combo boxes: their entries and the current selection
  // (-1: none).
  std::vector<std::string> items;
  int selection = -1;
};

struct DialogView {
  std::string templateName;
  std::string caption;
  std::vector<ControlState> controls;  // in tab order (template order)
  // The control with `id`, or null.
  const ControlState* Control(int id) const;
  // Its text; "" when there is no such control.
  std::string Text(int id) const;
};

// Reads every direct child control of `dialog`.
DialogView ReadDialog(HWND dialog);

class DialogScript {
 public:
  DialogScript& SetText(int id, const std::string& text);
  // BM_SETCHECK, as CheckDlgButton does.
  DialogScript& Check(int id, UINT state = BST_CHECKED);
  // Selects the entry that starts with `text` (LB_SELECTSTRING or
  // CB_SELECTSTRING) or the entry at `index`, and tells the dialog
  // (LBN_SELCHANGE / CBN_SELCHANGE), as a click on the entry would.
  DialogScript& Choose(int id, const std::string& text);
  DialogScript& ChooseIndex(int id, int index);
  // Queues a mouse click in the middle of the control.
  DialogScript& Click(int id);
  // Posts WM_COMMAND(id, BN_CLICKED) to the dialog: a press of the
  // button `id` (which need not exist: IDOK in a dialog without OK).
  DialogScript& Press(int id);
  // Queues a key press (down and up) for the focused control.
  DialogScript& Key(int vk);
  DialogScript& Read(std::function<void(const DialogView&)> reader);
  DialogScript& Do(std::function<void(HWND dialog)> action);

  void Run(HWND dialog) const;

 private:
  std::vector<std::function<void(HWND)>> actions_;
};

// One dialog the program opened while the scripts were in place.
struct OpenedDialog {
  std::string templateName;
  HWND hwnd;
  bool scripted = false;
  bool ended = false;
  int result = 0;  // the EndDialog value
  DialogView atInit;
  DialogView atEnd;
};

class ScriptedDialogs {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  // A script for the next opening of the template (names compare without
  // regard to case; "#1133" for a template by number). Scripts for one
  // name run one per opening, in the order given.
  DialogScript& On(const std::string& templateName);
  // A script for every opening of the template with no script of its own.
  DialogScript& OnEvery(const std::string& templateName);

  // Every dialog the program asked for (missing templates included).
  const std::vector<platform::testing::DialogRecord>& Records() const;
  // The dialogs that were made, in the order they were opened.
  const std::vector<OpenedDialog>& Opened() const { return opened_; }
  // The last opening of a template; fails the test when there is none.
  const OpenedDialog& Last(const std::string& templateName) const;
  void Clear();

 private:
  struct Pending {
    std::string name;
    DialogScript script;
    bool every = false;
  };
  void AfterInit(HWND dialog, const std::string& name);
  void BeforeEnd(HWND dialog, int result);

  std::list<Pending> pending_;  // a list, so that references from On() stay valid
  std::vector<OpenedDialog> opened_;
};

}  // namespace support
