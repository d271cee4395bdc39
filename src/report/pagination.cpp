// Background pagination: until printing provides it, starting and stopping
// succeed and nothing runs.
#include "report/pagination.h"

int PaginationState(int operation) {
  return operation == 1 || operation == 2 ? 1 : 0;
}
