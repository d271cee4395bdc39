// Shared internals of the window-manager sources in this folder (not for
// the rest of the layer: that uses user_internal.h).
#pragma once

#include <functional>
#include <vector>

#include "platform/user/user_internal.h"

namespace platform::user {

MINMAXINFO DefaultMinMaxInfo(const Window& w);
// Hides a window that is being destroyed (activation moves on).
void HideForDestroy(HWND hwnd);
void ForEachWindow(const std::function<void(Window&)>& f);
void CollectDescendants(const Window& w, std::vector<HWND>& out);

// Test resets of each part.
void ResetWindows();
void ResetQueue();
void ResetInput();
void ResetFocus();
void ResetCaret();

// The message being dispatched or sent (GetMessageTime/Pos).
void NoteCurrentMessage(const MSG& msg);

// Input: the window under a screen point, as the mouse sees it (hidden and
// disabled windows excluded).
HWND HitWindow(POINT screen, int* hitTest);
// Converts raw input events into messages; returns false when none is
// waiting.
struct InputMessage;
bool CookInput(std::size_t index, MSG& out);

// Puts a top-level window above its siblings without any message.
void BringToTopInternal(HWND hwnd);

// Activation state (focus.cpp).
void SetActiveInternal(HWND hwnd, bool byMouse);

}  // namespace platform::user
