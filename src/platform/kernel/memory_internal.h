// Shared between the memory files of KERNEL: the failure-injection counter
// of the test switch FailAllocationAt, the size cap, and the resets that
// ResetMemoryState runs.
#pragma once

#include <cstddef>

namespace platform::memory {

// Counts one allocation; true when the test switch makes this one fail.
bool InjectedFailure();

// The fill of new blocks that are not zero-filled: a fixed pattern, so
// that code reading bytes it never wrote behaves the same on every run.
constexpr unsigned char kUninitializedFill = 0xCD;

// True while the standard-mode test switch is on.
bool StandardModeOn();

void ResetLocalMemory();
void ResetAtoms();

}  // namespace platform::memory
