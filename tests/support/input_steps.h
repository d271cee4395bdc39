// The user's input given one step per tick of a timer of the test's own,
// while a modal loop of the program runs (a drag, a menu): each step is
// taken by the loop before the next comes, where moves queued together
// would be merged into the last. Fill InputSteps(), then
// SetTimer(HWND(), id, period, TakeInputStep); the timer ends itself after
// the last step.
#pragma once

#include <deque>
#include <functional>

#include "windows.h"

namespace support {

std::deque<std::function<void()>>& InputSteps();
void TakeInputStep(HWND, UINT, UINT id, DWORD);

}  // namespace support
