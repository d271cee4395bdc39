// The process entry point. The system's own WinMain (the message loop with
// its recovery point) is not built yet, so the program says so and ends.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::fputs("Noctil: the program cannot start yet: its main loop is not built.\n", stderr);
  return 1;
}
