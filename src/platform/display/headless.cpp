// The headless display backend: windows exist and paint into their
// surfaces, nothing is shown, and input comes only from the test harness.
#include "platform/display/display.h"

#include "platform/display/surface.h"
#include "platform/user/user_internal.h"

namespace platform::display {

namespace {

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(SIZE screen) : screen_(screen) {}
  const char* Name() const override { return "headless"; }
  SIZE ScreenSize() const override { return screen_; }
  bool CanReceiveInput() const override { return false; }
  bool WaitForInput(int) override { return false; }

 private:
  SIZE screen_;
};

std::unique_ptr<Backend>& Slot() {
  static std::unique_ptr<Backend> backend;
  return backend;
}

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend(SIZE screen) {
  return std::make_unique<HeadlessBackend>(screen);
}

Backend& CurrentBackend() {
  auto& slot = Slot();
  if (!slot) slot = CreateHeadlessBackend();
  return *slot;
}

void SetBackend(std::unique_ptr<Backend> backend) {
  Slot() = std::move(backend);
}

bool SaveWindowImage(HWND hwnd, const std::string& utf8Path) {
  user::Window* top = user::PeekWindow(user::TopLevelOf(hwnd));
  if (!top || !top->surface) return false;
  return top->surface->WritePng(utf8Path);
}

}  // namespace platform::display
