// A fixture for the tests of the swap memory manager and the line store:
// a fresh memory state, message boxes recorded instead of shown, a
// temporary directory for the swap file, and the manager started in
// enhanced or standard mode.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "store/swapmem.h"
#include "windows.h"

namespace swap_test {

class SwapFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/noctil-swap-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    platform::testing::ResetMemoryState();
    platform::testing::SetMessageBoxScripting(true);
    platform::testing::ClearMessageBoxRecords();
    SwapFailed = FALSE;
    Catch(recoveryPoint_);
  }

  void TearDown() override {
    if (started_) ShutdownSwapMemory();
    platform::testing::ResetMemoryState();
    platform::testing::ClearMessageBoxRecords();
    platform::testing::SetMessageBoxScripting(false);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Starts the manager; with a budget, in standard mode with that many
  // bytes for discardable blocks.
  void Start(DWORD standardBudget = 0) {
    if (standardBudget) platform::testing::SetStandardMode(true, standardBudget);
    InitSwapMemory(dir_.c_str(), platform::ProgramInstance(), recoveryPoint_, 0);
    started_ = true;
  }

  // Runs `f`, which must end in a fatal swap error; returns the text of the
  // box it showed.
  template <typename F>
  std::string FatalText(F&& f) {
    platform::testing::ClearMessageBoxRecords();
    try {
      f();
    } catch (const platform::ThrowSignal& signal) {
      EXPECT_TRUE(signal.Targets(recoveryPoint_));
      EXPECT_EQ(signal.Value(), -1);
      EXPECT_TRUE(SwapFailed);
      const auto& boxes = platform::testing::MessageBoxRecords();
      if (boxes.size() != 1) return "<" + std::to_string(boxes.size()) + " boxes>";
      EXPECT_EQ(boxes[0].caption, platform::Utf8ToAnsi("Speicherfehler"));
      EXPECT_EQ(boxes[0].style & (MB_ICONSTOP | MB_SYSTEMMODAL), MB_ICONSTOP | MB_SYSTEMMODAL);
      EXPECT_FALSE(boxes[0].owner);
      return platform::AnsiToUtf8(boxes[0].text);
    }
    return "<no fatal error>";
  }

  CATCHBUF recoveryPoint_ = {};
  std::string dir_;
  bool started_ = false;
};

}  // namespace swap_test
