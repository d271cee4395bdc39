// The window of a message box: its layout (icon, wrapped text, a row of
// buttons), its keyboard and mouse handling and its drawing. Used by
// MessageBox; not part of the layer's interface.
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

// Draws a laid-out box into its client area (msgbox_paint.cpp).
void DrawMessageBox(HDC hdc, const MessageBoxLayout& layout, UINT style,
                    const std::vector<int>& buttons, int focus);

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

  // The button with the keyboard focus (an index into the buttons).
  int FocusIndex() const { return focus_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnKeyDown(WPARAM key);
  void OnChar(WPARAM ch);
  void Press(int index);
  int ButtonAt(POINT client) const;
  void Paint();

  HWND hwnd_;
  UINT style_ = 0;
  std::vector<int> ids_;
  MessageBoxLayout layout_;
  int focus_ = 0;
  int pressed_ = -1;
  bool finished_ = false;
  bool answered_ = false;
  int result_ = 0;
};

}  // namespace platform
