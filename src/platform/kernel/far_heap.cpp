// The far heap of the run-time library: the C heap under the far names,
// with the size cap of a global block and the failure-injection switch.
// Huge blocks are far blocks: there are no segments to cross.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "kernel_memory.h"
#include "layer_log.h"
#include "memory_internal.h"

void* _fmalloc(std::size_t bytes) {
  if (platform::memory::InjectedFailure()) return nullptr;
  if (bytes > kMaxGlobalBlockBytes) {
    platform::LayerLog("_fmalloc: %zu bytes is more than a block can hold", bytes);
    return nullptr;
  }
  return std::malloc(bytes ? bytes : 1);
}

void* _fcalloc(std::size_t count, std::size_t bytes) {
  if (platform::memory::InjectedFailure()) return nullptr;
  if (count != 0 && bytes > kMaxGlobalBlockBytes / count) {
    platform::LayerLog("_fcalloc: %zu x %zu bytes is more than a block can hold", count, bytes);
    return nullptr;
  }
  std::size_t total = count * bytes;
  return std::calloc(total ? total : 1, 1);
}

void* _frealloc(void* block, std::size_t bytes) {
  if (!block) return _fmalloc(bytes);
  if (bytes > kMaxGlobalBlockBytes) {
    platform::LayerLog("_frealloc: %zu bytes is more than a block can hold", bytes);
    return nullptr;
  }
  if (bytes > malloc_usable_size(block) && platform::memory::InjectedFailure()) return nullptr;
  return std::realloc(block, bytes ? bytes : 1);
}

void _ffree(void* block) {
  std::free(block);
}

char* _fstrdup(const char* text) {
  if (!text) return nullptr;
  std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(_fmalloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
