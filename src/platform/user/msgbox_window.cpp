// The window of a message box: layout, the button controls, keyboard
// (Enter, Esc, Tab, the arrows, Space and the buttons' underlined
// letters), WM_COMMAND from the buttons or from the program, drawing.
#include <algorithm>
#include <unordered_map>

#include "dialog_internal.h"
#include "msgbox_window.h"
#include "menu_objects.h"
#include "user_internal.h"

namespace platform {
namespace {

// Computes a box's layout, builds the window and its button controls from it, and turns keys,
// clicks and commands into one stored result. Input comes in through TakeKey, called by the modal
// loop before dispatch, or through Proc and OnMessage; both ways lead to Finish, which only sets
// fields that the loop polls. Create has to run first, and Destroy cuts the link between window
// and object. ids_, buttons_ and layout_.buttons run in parallel, and focus_ is an index into
// them.
constexpr char kBoxClass[] = "NoctilMessageBox";
constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kLineHeight = 16;
constexpr int kMaxTextWidth = 400;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 8;
constexpr int kMinClientWidth = 160;

// Leads from a window's handle to its live object. An object is listed from just after its window
// is created until Destroy; outside that span messages get the default handling.
std::unordered_map<WORD, MessageBoxWindow*> gBoxes;

int TextWidth(const std::string& text) {
  return menus::TextWidth(text);
}

// Breaks one paragraph into lines no wider than `width`; a word longer
// than the width is cut.
void Wrap(const std::string& paragraph, int width, std::vector<std::string>& lines) {
  std::string line;
  std::size_t i = 0;
  // An empty paragraph still gives a line, so blank lines in the text keep their height.
  if (paragraph.empty()) lines.push_back("");
  while (i < paragraph.size()) {
    std::size_t end = paragraph.find(' ', i);
    if (end == std::string::npos) end = paragraph.size();
    // Two spaces in a row give an empty word here, which keeps the doubled space inside a line;
    // spaces at the start of a paragraph are dropped.
    std::string word = paragraph.substr(i, end - i);
    std::string candidate = line.empty() ? word : line + " " + word;
    // An empty line takes its word whatever the width, and the loop below then cuts it.
    if (TextWidth(candidate) <= width || line.empty()) {
      line = candidate;
      while (TextWidth(line) > width && line.size() > 1) {
        // At least one character is cut off each time, so the loop ends even if a single character
        // is too wide. With characters 10 wide and a width of 50, a word of 12 becomes 5, 5 and a
        // rest of 2, which the next word may join.
        std::size_t fit = line.size() - 1;
        while (fit > 1 && TextWidth(line.substr(0, fit)) > width) --fit;
        lines.push_back(line.substr(0, fit));
        line = line.substr(fit);
      }
    } else {
      lines.push_back(line);
      line = word;
    }
    // Steps over the space; after the last word this goes past the end and stops the loop.
    i = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

const char* MessageBoxButtonLabel(int id) {
  switch (id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      // The same word as for IDABORT but without a marker, so no letter presses it. The two ids
      // never share a box.
      return "Abbrechen";
    case IDABORT:
      return "&Abbrechen";
    case IDRETRY:
      return "&Wiederholen";
    case IDIGNORE:
      return "&Ignorieren";
    case IDYES:
      return "&Ja";
    case IDNO:
      return "&Nein";
    default:
      return "";
  }
}

MessageBoxLayout LayOutMessageBox(const std::string& text, UINT style, int buttonCount) {
  MessageBoxLayout layout;
  std::string paragraph;
  for (char c : text) {
    // Dropping the carriage return makes a CR LF pair one line break.
    if (c == '\r') continue;
    if (c == '\n') {
      Wrap(paragraph, kMaxTextWidth, layout.lines);
      paragraph.clear();
    } else {
      paragraph += c;
    }
  }
  // The rest after the last line feed, even if empty: an empty text still gets one line.
  Wrap(paragraph, kMaxTextWidth, layout.lines);

  bool icon = (style & MB_ICONMASK) != 0;
  int textLeft = icon ? kMargin * 2 + kIconSize : kMargin;
  int textWidth = 0;
  for (const std::string& line : layout.lines) textWidth = std::max(textWidth, TextWidth(line));
  int textHeight = static_cast<int>(layout.lines.size()) * kLineHeight;
  if (icon) layout.icon = {kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
  int contentHeight = std::max(textHeight, icon ? kIconSize : 0);
  // The text is centred on the icon when it is lower than the icon.
  int textTop = kMargin + (contentHeight - textHeight) / 2;
  // One line beside an icon: the content is 32 high and the text 16, so the text starts at 16 + 8
  // = 24.
  layout.text = {textLeft, textTop, textLeft + textWidth, textTop + textHeight};

  int rowWidth = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
  // The widest need wins. Yes/No takes 2 * 72 + 8 = 152 for its row, 184 with margins; with a
  // short text that beats the minimum of 160, and the buttons start at 16 and 96.
  int width = std::max({textLeft + textWidth + kMargin, rowWidth + 2 * kMargin, kMinClientWidth});
  int buttonsTop = kMargin + contentHeight + kMargin;
  int x = (width - rowWidth) / 2;
  for (int i = 0; i < buttonCount; ++i) {
    layout.buttons.push_back({x, buttonsTop, x + kButtonWidth, buttonsTop + kButtonHeight});
    x += kButtonWidth + kButtonGap;
  }
  layout.client = {width, buttonsTop + kButtonHeight + kMargin * 3 / 4};
  return layout;
}

bool MessageBoxWindow::Create(HWND owner, const std::string& text, const std::string& caption,
                              UINT style) {
  // Registration happens once per program; if it fails, the next box tries again.
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = kBoxClass;
    wc.hbrBackground = HBRUSH(static_cast<WORD>(COLOR_WINDOW + 1));
    registered = user::RegisterSystemClass(wc) != 0;
  }
  style_ = style;
  ids_ = testing::MessageBoxButtons(style);
  int def = testing::MessageBoxDefaultButton(style);
  focus_ = static_cast<int>(std::find(ids_.begin(), ids_.end(), def) - ids_.begin());
  layout_ = LayOutMessageBox(text, style, static_cast<int>(ids_.size()));

  DWORD windowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT r{0, 0, layout_.client.cx, layout_.client.cy};
  // The layout gives the client size; this adds the caption and the frame.
  AdjustWindowRect(&r, windowStyle, FALSE);
  int cx = r.right - r.left, cy = r.bottom - r.top;
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner) GetWindowRect(owner, &over);
  // A box larger than its owner sticks out on both sides, but never past the left or top edge of
  // the screen, where its caption would be lost. For an owner at 100..300 and a box 260 wide, x is
  // 70.
  int x = std::max(0, over.left + (over.right - over.left - cx) / 2);
  int y = std::max(0, over.top + (over.bottom - over.top - cy) / 2);

  hwnd_ = CreateWindowEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, kBoxClass, caption.c_str(),
                         windowStyle, x, y, cx, cy, owner, HMENU(), HINSTANCE(), nullptr);
  if (!hwnd_) return false;
  // Listed before the buttons are made, so that messages caused by them already reach this object.
  gBoxes[static_cast<WORD>(hwnd_)] = this;
  user::RegisterButtonClass();
  for (std::size_t i = 0; i < ids_.size(); ++i) {
    const RECT& b = layout_.buttons[i];
    DWORD kind = static_cast<int>(i) == focus_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    HWND button = CreateWindow("button", MessageBoxButtonLabel(ids_[i]),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, b.left, b.top,
                               b.right - b.left, b.bottom - b.top, hwnd_,
                               HMENU(static_cast<WORD>(ids_[i])), HINSTANCE(), nullptr);
    // Creating a control can run window procedures, and one of them may destroy the box.
    if (!IsWindow(hwnd_)) return false;
    buttons_.push_back(button);
  }
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  SetActiveWindow(hwnd_);
  // Activation can put the focus on the box itself; this hands it to the default button. buttons_
  // must be filled by now, or the call does nothing.
  MoveFocus(focus_);
  UpdateWindow(hwnd_);
  return IsWindow(hwnd_) != FALSE;
}

void MessageBoxWindow::Destroy() noexcept {
  if (!hwnd_) return;
  HWND hwnd = hwnd_;
  // The handle and the map entry go before DestroyWindow, so that a nested Destroy returns at once
  // and messages sent during the destruction no longer reach this object.
  hwnd_ = HWND();
  buttons_.clear();
  gBoxes.erase(static_cast<WORD>(hwnd));
  if (IsWindow(hwnd)) {
    try {
      DestroyWindow(hwnd);
    } catch (...) {
      // An owner's procedure that throws during the box's destruction must
      // not stop the unwinding that is already under way.
    }
  }
}

void MessageBoxWindow::Finish(int result, bool answered) {
  // The first result wins; a later key or click cannot change it. The window stays up until the
  // loop sees Finished().
  if (finished_) return;
  finished_ = true;
  result_ = result;
  answered_ = answered;
}

void MessageBoxWindow::Press(int index) {
  if (index < 0 || index >= static_cast<int>(ids_.size())) return;
  Finish(ids_[index], true);
}

// The focused button is the default one, as in a dialog.
void MessageBoxWindow::MoveFocus(int index) {
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
  // Create and WM_SETFOCUS pass the current index, and then there is no former button to turn back
  // to the plain style.
  if (index != focus_ && focus_ >= 0 && focus_ < static_cast<int>(buttons_.size()))
    SendMessage(buttons_[focus_], BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  focus_ = index;
  if (!IsWindow(buttons_[focus_])) return;
  SendMessage(buttons_[focus_], BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  SetFocus(buttons_[focus_]);
}

bool MessageBoxWindow::TakeKey(MSG& msg) {
  // Keys for other windows are left to the loop's normal dispatch.
  if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  switch (msg.message) {
    case WM_KEYDOWN:
      OnKeyDown(msg.wParam);
      // Other keys may be the buttons' letters: let them become WM_CHAR.
      TranslateMessage(&msg);
      return true;
    case WM_KEYUP:
      // Swallowed because the button never saw the matching key press.
      return true;
    case WM_CHAR:
    case WM_SYSCHAR:
      OnChar(msg.wParam);
      return true;
    default:
      return false;
  }
}

void MessageBoxWindow::OnKeyDown(WPARAM key) {
  int count = static_cast<int>(ids_.size());
  switch (key) {
    case VK_RETURN:
    case VK_SPACE:
      Press(focus_);
      return;
    case VK_ESCAPE:
      // A box without an Esc result ignores the key and stays open.
      if (int escape = testing::MessageBoxEscapeResult(style_)) Finish(escape, true);
      return;
    case VK_TAB:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_LEFT:
    case VK_UP: {
      bool back =
          key == VK_LEFT || key == VK_UP || (key == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
      // Adding count - 1 steps back without going negative: with three buttons, back from 0 gives
      // 2 and forward from 2 gives 0. A single button keeps the focus.
      MoveFocus((focus_ + (back ? count - 1 : 1)) % count);
      return;
    }
    default:
      return;
  }
}

void MessageBoxWindow::OnChar(WPARAM ch) {
  char wanted = menus::UpperAnsi(static_cast<char>(ch));
  for (int i = 0; i < static_cast<int>(ids_.size()); ++i) {
    char mnemonic = 0;
    menus::DisplayText(MessageBoxButtonLabel(ids_[i]), &mnemonic);
    // A label without a marker leaves the mnemonic 0 and is skipped, so OK answers to no letter.
    if (mnemonic && mnemonic == wanted) return Press(i);
  }
}

LRESULT CALLBACK MessageBoxWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto it = gBoxes.find(static_cast<WORD>(hwnd));
  if (it == gBoxes.end()) return DefWindowProc(hwnd, message, wParam, lParam);
  return it->second->OnMessage(message, wParam, lParam);
}

LRESULT MessageBoxWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      // A key message sent straight to the box, past the modal loop, gets the same treatment.
      OnKeyDown(wParam);
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
      OnChar(wParam);
      return 0;
    case WM_COMMAND: {
      // A button's click, or a command the program sends the box with the
      // id of one of its buttons.
      auto it = std::find(ids_.begin(), ids_.end(), static_cast<int>(wParam));
      // Ids that belong to none of the box's buttons are ignored.
      if (it != ids_.end()) Press(static_cast<int>(it - ids_.begin()));
      return 0;
    }
    case WM_SETFOCUS:
      // The box does not keep the focus itself but passes it on to the current button.
      MoveFocus(focus_);
      return 0;
    case WM_CLOSE:
      // Closing counts as Esc and as an answer. The default handling is left out, so the window is
      // not destroyed here, and a Yes/No box stays open.
      if (int escape = testing::MessageBoxEscapeResult(style_)) Finish(escape, true);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    default:
      return DefWindowProc(hwnd_, message, wParam, lParam);
  }
}

void MessageBoxWindow::Paint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd_, &ps);
  DrawMessageBox(hdc, layout_, style_);
  EndPaint(hwnd_, &ps);
}

}  // namespace platform
