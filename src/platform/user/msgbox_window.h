// The window of a message box: its layout (icon, wrapped text, a row of
// buttons), its keyboard handling and its drawing. The buttons are push
// button controls, children of the box with the ids of their answers
// (IDOK, IDNO, ...), so that GetDlgItem finds them; a click on one, or a
// WM_COMMAND with the id of one of them sent to the box, ends the box with
// that id. Used by MessageBox; not part of the layer's interface.
#pragma once

#include <string>
#include <vector>

#include "user.h"

namespace platform {

struct MessageBoxLayout {
  RECT icon{};  // empty without an icon
  RECT text{};
  std::vector<std::string> lines;
  std::vector<RECT> buttons;
  SIZE client{};
};

// Lays a box out in client coordinates: the text is broken at its line
// feeds and wrapped at word boundaries to a readable width.
MessageBoxLayout LayOutMessageBox(const std::string& text, UINT style, int buttonCount);

// The label of a button id, with its '&' marker.
const char* MessageBoxButtonLabel(int id);

// Draws a laid-out box into its client area (msgbox_paint.cpp): the icon
// and the text; the buttons draw themselves.
void DrawMessageBox(HDC hdc, const MessageBoxLayout& layout, UINT style);

class MessageBoxWindow {
 public:
  MessageBoxWindow() = default;
  MessageBoxWindow(const MessageBoxWindow&) = delete;
  MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;
  ~MessageBoxWindow() { Destroy(); }

  // Creates and shows the box, centred over `owner` (or the screen), and
  // gives it the focus. False when no window could be made.
  bool Create(HWND owner, const std::string& text, const std::string& caption, UINT style);
  // Destroys the window; safe to call more than once, never throws.
  void Destroy() noexcept;

  HWND Handle() const { return hwnd_; }
  bool Finished() const { return finished_; }
  bool Answered() const { return answered_; }
  int Result() const { return result_; }
  void Finish(int result, bool answered);

  // Handles a key message for the box or one of its buttons (the modal
  // loop hands them over before dispatching); false for other messages.
  bool TakeKey(MSG& msg);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnKeyDown(WPARAM key);
  void OnChar(WPARAM ch);
  void Press(int index);
  void MoveFocus(int index);
  void Paint();

  HWND hwnd_;
  UINT style_ = 0;
  std::vector<int> ids_;
  std::vector<HWND> buttons_;
  MessageBoxLayout layout_;
  int focus_ = 0;
  bool finished_ = false;
  bool answered_ = false;
  int result_ = 0;
};

}  // namespace platform
