// The toolbar's layout: read from the settings (version check, the "T"
// keys, unusable bytes skipped), the buttons' geometry, and the layout
// written back in the same form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_table.h"
#include "shell/toolbar.h"
#include "support/headless_session.h"

namespace {

class ToolbarLayoutTest : public ::testing::Test {
 protected:
  void Write(const char* key, const char* value) {
    WritePrivateProfileString("Noctil", key, value, "ZADEVOZ.INI");
  }
  std::string Read(const char* key) {
    char buffer[32];
    GetPrivateProfileString("Noctil", key, "-", buffer, sizeof buffer, "ZADEVOZ.INI");
    return buffer;
  }
  void WriteRow(const std::vector<int>& row) {
    for (std::size_t i = 0; i < row.size(); ++i)
      Write(("T" + std::to_string(i + 1)).c_str(), std::to_string(row[i]).c_str());
  }
  std::vector<int> Lefts() {
    std::vector<int> lefts;
    for (int i = 0; i < ToolButtonCount; ++i) lefts.push_back(ToolButtons[i].rect.left);
    return lefts;
  }
  void Load() {
    BuildCommandTable();  // reads the layout
    LayoutToolbarButtons();
  }

  support::HeadlessSession session_;
};

TEST_F(ToolbarLayoutTest, DefaultRowWithoutValidVersion) {
  for (const char* version : {static_cast<const char*>(nullptr), "2.0", "3.0"}) {
    if (version) Write("Toolbar Version", version);
    WriteRow({2, 255});
    Load();
    ASSERT_EQ(ToolButtonCount, 10) << (version ? version : "none");
    EXPECT_EQ(ToolButtons[0].id, 1200);
    EXPECT_EQ(ToolButtons[1].id, 2200);
    EXPECT_EQ(ToolButtons[9].id, 8205);
    EXPECT_EQ(Lefts(), (std::vector<int>{6, 36, 66, 89, 112, 135, 165, 195, 218, 248}));
  }
}

TEST_F(ToolbarLayoutTest, RowsFromTheSettings) {
  struct Case {
    std::vector<int> row;
    std::vector<int> lefts;
  } cases[] = {
      {{2, 255}, {6}},
      {{0, 2, 255}, {13}},
      {{2, 0, 0, 25, 255}, {6, 43}},
      {{2, 140, 254, 25, 255}, {6, 29}},  // bytes past the table are skipped
      {{2, 25, 255, 45}, {6, 29}},        // reading stops at the end byte
  };
  for (const Case& c : cases) {
    Write("Toolbar Version", "3.0V");
    WriteRow(c.row);
    Load();
    EXPECT_EQ(Lefts(), c.lefts) << c.row.size();
  }
  ASSERT_GE(ToolButtonCount, 1);
  const ToolButton& b = ToolButtons[0];
  EXPECT_EQ(b.id, 1200);
  EXPECT_EQ(b.rect.right, 30);
  EXPECT_EQ(b.rect.top, 3);
  EXPECT_EQ(b.rect.bottom, 25);
  EXPECT_EQ(b.strip, CommandTable[2].strip);
  EXPECT_EQ(b.image, CommandTable[2].image);
}

TEST_F(ToolbarLayoutTest, FullRowStopsAtSixtyBytes) {
  Write("Toolbar Version", "3.0v");
  WriteRow(std::vector<int>(70, 2));
  Load();
  EXPECT_EQ(ToolButtonCount, 60);
  EXPECT_EQ(ToolButtons[59].rect.left, 6 + 59 * 23);
}

TEST_F(ToolbarLayoutTest, SaveWritesTheRowEndedByTheEndKey) {
  Load();
  SaveToolbarLayout();
  EXPECT_EQ(Read("Toolbar Version"), "3.0v");
  const int expected[] = {2, 0, 25, 0, 45, 44, 43, 46, 0, 113, 0, 56, 57, 0, 132, 255};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(Read(("T" + std::to_string(i + 1)).c_str()), std::to_string(expected[i]));
  EXPECT_EQ(Read("T17"), "-");
  EXPECT_EQ(Read("F1"), "255");
  EXPECT_EQ(Read("F2"), "-");
  // The written layout reads back to the same buttons.
  std::vector<int> before = Lefts();
  Load();
  EXPECT_EQ(Lefts(), before);
}

}  // namespace
