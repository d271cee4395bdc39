// The clipboard copy of command 2200 over documents built by the file
// builder: the plain text with its line-end rules, the RTF of the
// selection with its escapes, a picture as a bitmap, and the RTF after the
// output buffer spilled into its temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <string>

#include "report/output_buffer.h"
#include "report/rtf_writer.h"
#include "shell/shell_program_support.h"
#include "view/clipboard_copy.h"
#include "view/line_layout.h"

namespace {

// RegisterClipboardFormat gives the same number for the same name each time, so this reads the
// format under which the program put its RTF.
std::string Rtf() { return platform::testing::ClipboardBytes(RegisterClipboardFormat("Rich Text Format")); }

class ClipboardCopyTest : public shelltest::ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    platform::testing::ResetClipboard();
  }
  // The body follows the line "file windows" in the builder's input. The ASSERTs leave only this
  // helper when they fail, which is why it returns void.
  void Open(const std::string& body) {
    const std::string path = MakeFile("copy.qel", "file windows\n" + body);
    ASSERT_EQ(Start(path), 1);
    ASSERT_TRUE(CurrentDocWindow);
  }
  // The text goes between quotes as it is, so tests write the builder's own escapes: "\\n" in the
  // C++ source reaches the builder as \n and starts the next display line.
  void OpenText(const std::string& text) { Open("document one\n  text \"" + text + "\"\n"); }
  // Gives display line `index` the text; lines up to it are made first.
  static void SetLine(int index, const std::string& text, BYTE flags = 0) {
    while (LastLine < index) {
      ++LastLine;
      ASSERT_TRUE(AppendLine());
    }
    LineBuffer* b = LockLine(index);
    ASSERT_TRUE(b);
    // Clearing the whole buffer first leaves no rest of a longer earlier text behind the new one.
    // The text has to fit into the buffer, and its length into a BYTE.
    std::memset(b->text, 0, sizeof b->text);
    std::memcpy(b->text, text.data(), text.size());
    b->textLength = static_cast<BYTE>(text.size());
    b->attributes.flags = flags;
    UnlockLine(index);
  }
  // The anchor takes the "from" position; the extent and the caret share the "to" position. "From"
  // may lie behind "to", as after a selection made backwards.
  void Select(int fromLine, BYTE fromColumn, int toLine, BYTE toColumn) {
    SelAnchorLine = fromLine;
    SelAnchorColumn = fromColumn;
    CaretLine = SelExtentLine = toLine;
    CaretColumn = SelExtentColumn = toColumn;
  }
};

TEST_F(ClipboardCopyTest, TextOverSeveralLinesEndsEachHardLineWithCrLf) {
  OpenText("null\\neins\\nzwei\\ndrei Zeile\\nvier ganz\\nfuenf Ende\\nsechs");
  Select(5, 2, 3, 5);  // backwards: from line 3, column 5 to line 5, column 2
  Command(2200);
  EXPECT_EQ(platform::testing::ClipboardText(), "Zeile\r\nvier ganz\r\nfu\r\n");
  const std::string rtf = Rtf();
  // A backward search from position 0 can match only there, so this checks how the RTF begins.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi \\deff0{\\fonttbl", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green0\\blue0;"), std::string::npos);
  EXPECT_EQ(rtf.find("\\paperw"), std::string::npos);
  EXPECT_NE(rtf.find("Zeile\\par "), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("vier ganz\\par "), std::string::npos);
  // Unlike the plain text, the RTF has no mark after the last line, only the brace that closes it.
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "fu}");
  EXPECT_EQ(ClipTextHandle.Value() != 0, true);
}

TEST_F(ClipboardCopyTest, AOneLineSelectionGetsNoLineEnd) {
  OpenText("Ein Satz hier\\nzweite");
  // The end column is exclusive: columns 4 to 7 hold "Satz".
  Select(0, 4, 0, 8);
  Command(2200);
  EXPECT_EQ(platform::testing::ClipboardText(), "Satz");
}

TEST_F(ClipboardCopyTest, AnEmptySelectionPutsOnlyTheRtfOfTheEmptyRange) {
  OpenText("Ein Satz hier\\nzweite");
  Select(0, 4, 0, 4);
  Command(2200);
  const std::vector<UINT> formats = platform::testing::ClipboardFormats();
  // One format in all means that no plain text is offered, not even an empty one.
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0], RegisterClipboardFormat("Rich Text Format"));
  EXPECT_EQ(Rtf().back(), '}');
}

TEST_F(ClipboardCopyTest, ASoftWrappedParagraphArrivesAsOneLineOfText) {
  OpenText("x");
  SetLine(0, "Ein Absatz, ", kLineSoftWrap);
  SetLine(1, "der weiter ", kLineSoftWrap);
  SetLine(2, "geht.");
  SetLine(3, "Danach");
  Select(0, 0, 3, 6);
  Command(2200);
  EXPECT_EQ(platform::testing::ClipboardText(), "Ein Absatz, der weiter geht.\r\nDanach\r\n");
  const std::string rtf = Rtf();
  // One paragraph: one "\pard" for it and one for "Danach", one mark between.
  auto count = [&](const std::string& word) {
    std::size_t n = 0;
    for (std::size_t at = rtf.find(word); at != std::string::npos; at = rtf.find(word, at + 1)) ++n;
    return n;
  };
  // The blank after "\par" keeps "\pard" out of this count.
  EXPECT_EQ(count("\\par "), 1u) << rtf;
  EXPECT_EQ(count("\\pard"), 2u) << rtf;
  EXPECT_NE(rtf.find("geht.\\par "), std::string::npos) << rtf;
}

TEST_F(ClipboardCopyTest, TextFromTheDocumentIsEscapedInTheRtf) {
  OpenText("a\\\\b {c} d-e\\nf\\xe4g\\\\{");
  Select(0, 0, 1, 5);
  Command(2200);
  const std::string rtf = Rtf();
  // In RTF the backslash and the braces get a backslash before them, and the hyphen becomes "\_".
  EXPECT_NE(rtf.find("a\\\\b \\{c\\} d\\_e\\par "), std::string::npos) << rtf;
  // A byte above 127 is written as \' with two hex digits. The last brace is not from the text but
  // closes the RTF.
  EXPECT_NE(rtf.find("f\\'e4g\\\\\\{}"), std::string::npos) << rtf;
  EXPECT_EQ(platform::testing::ClipboardText(), "a\\b {c} d-e\r\nf\xe4g\\{\r\n");
}

TEST_F(ClipboardCopyTest, ASelectionOfTheLargestDocumentIsCopiedWhole) {
  OpenText("x");
  for (int i = 0; i <= kLastLineIndex; ++i) SetLine(i, "Zeile " + std::to_string(i));
  ASSERT_EQ(LastLine, 15998);
  Select(0, 0, LastLine, GetLineLength(LastLine));
  Command(2200);
  const std::string rtf = Rtf();
  // The RTF is larger than one step of the output buffer, so the copy cannot be done within a
  // single step.
  EXPECT_GT(rtf.size(), kOutputBufferStep);
  EXPECT_NE(rtf.find("Zeile 0\\par "), std::string::npos);
  EXPECT_EQ(rtf.substr(rtf.size() - 12), "Zeile 15998}");
  const std::string plain = platform::testing::ClipboardText();
  EXPECT_EQ(plain.rfind("Zeile 0\r\n", 0), 0u);
  EXPECT_EQ(plain.substr(plain.size() - 13), "Zeile 15998\r\n");
}

TEST_F(ClipboardCopyTest, ASelectedPlaceholderCopiesItsPictureAsABitmap) {
  // Two rows of 2 bytes need the 4 data bytes. The entry ties the picture to the character 1F at
  // column 0, and the selection covers just that character, not the "x".
  Open("picture p kind=0 width=8 height=2 rowbytes=2\ndata fill 4 170\n"
       "document one\n  text \"\\x1Fx\"\n  entry line=0 col=0 pictures=p picture=0\n");
  Select(0, 0, 0, 1);
  Command(2200);
  const std::vector<UINT> formats = platform::testing::ClipboardFormats();
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0], static_cast<UINT>(CF_BITMAP));
  EXPECT_EQ(PictureSelected, 0);
}

// The buffer spills when it cannot grow; the clipboard's RTF is the
// spilled file followed by what is still in the buffer, and the file goes.
TEST(ClipboardRtf, AfterASpillTheBlockHoldsTheFileAndTheBufferAndTheFileIsDeleted) {
  char path[kOutputSpillPathSize];
  // With 0 as its number, GetTempFileName picks a free name and creates the file. The name must be
  // in OutputSpillPath before the buffer overflows.
  GetTempFileName(0, "clp", 0, path);
  std::strcpy(OutputSpillPath, path);
  ASSERT_EQ(OutputInit(100), 1);
  const std::string first(90, 'a'), second(40, 'b'), third(10, 'c');
  OutputAppend(first.data(), static_cast<WORD>(first.size()));
  // The 90 bytes fit into 100, but 40 more would make 130. As the allocation for growing fails,
  // the first 90 go to the file and the 40 stay in memory.
  platform::testing::FailAllocationAt(1);
  OutputAppend(second.data(), static_cast<WORD>(second.size()));
  platform::testing::FailAllocationAt(0);
  ASSERT_NE(OutputBuffer.spillFile, 0);
  EXPECT_EQ(OutputBuffer.spilled, 90u);
  OutputAppend(third.data(), static_cast<WORD>(third.size()));
  HGLOBAL block = TakeClipboardRtf(path);
  ASSERT_TRUE(block);
  const char* data = static_cast<const char*>(GlobalLock(block));
  // 90 bytes from the file, 50 from the buffer and the closing brace make 141. The comparison is
  // limited to these, as a global block may be larger than asked for.
  const std::string expected = first + second + third + "}";
  EXPECT_EQ(std::string(data, expected.size()), expected);
  GlobalUnlock(block);
  // The block never went to the clipboard, so it still belongs to the test.
  GlobalFree(block);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(OutputBuffer.handle);
  EXPECT_EQ(OutputBuffer.spillFile, 0);
}

TEST(ClipboardRtf, OutputInitAsksForLessUntilABlockCanBeHad) {
  platform::testing::FailAllocationAt(1);
  ASSERT_EQ(OutputInit(1000000), 1);
  // The first request is cut down to one step, however much the caller wants; after the one
  // refusal the next try asks for 256 bytes less.
  EXPECT_EQ(OutputBuffer.capacity, kOutputBufferStep - 256);
  EXPECT_EQ(OutputBuffer.length, 0u);
  OutputFree();
  EXPECT_FALSE(OutputBuffer.handle);
}

}  // namespace
