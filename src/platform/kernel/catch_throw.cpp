// The recovery point: Catch marks a buffer, Throw leaves for it as a C++
// exception (platform::ThrowSignal, see kernel_memory.h).
#include <cstdint>

#include "kernel_memory.h"

namespace {

// Catch writes a mark into the buffer that depends on the buffer's own
// address, so that neither a zero-filled buffer nor a copy of a marked one
// counts as set.
constexpr int kMark = 0x4E435450;

int AddressMark(const int* buffer) {
  auto p = reinterpret_cast<std::uintptr_t>(buffer);
  return static_cast<int>(static_cast<std::uint32_t>(p ^ (p >> 32) ^ 0x5A5A5A5Au));
}

}  // namespace

int Catch(CATCHBUF buffer) {
  for (int i = 0; i < 9; ++i) buffer[i] = 0;
  buffer[0] = kMark;
  buffer[1] = AddressMark(buffer);
  return 0;
}

void Throw(const CATCHBUF buffer, int value) {
  throw platform::ThrowSignal(buffer, value);
}

namespace platform {

bool RecoveryPointIsSet(const CATCHBUF buffer) {
  return buffer && buffer[0] == kMark && buffer[1] == AddressMark(buffer);
}

}  // namespace platform
