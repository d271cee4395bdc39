/*
 * Runs queued callbacks one per timer tick, oldest first, from a single list shared by the whole
 * process, and kills the timer once that list is empty.
 */
#include "support/input_steps.h"

namespace support {

std::deque<std::function<void()>>& InputSteps() {
  static std::deque<std::function<void()>> steps;
  return steps;
}

void TakeInputStep(HWND, UINT, UINT id, DWORD) {
  std::deque<std::function<void()>>& steps = InputSteps();
  if (steps.empty()) {
    KillTimer(HWND(), id);
    return;
  }
  // Taken off the queue before it runs, so that a step which pumps messages and re-enters here
  // gets the next one.
  std::function<void()> step = std::move(steps.front());
  steps.pop_front();
  step();
  if (steps.empty()) KillTimer(HWND(), id);
}

}  // namespace support
