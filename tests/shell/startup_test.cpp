// Start-up: the first start from the settings template and its failures,
// the settings directory the template names, the regional settings derived
// from WIN.INI, damaged settings values, the tables read at the end, the
// window classes and the hand-over of a second start.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "shell/command_table.h"
#include "shell/fonts.h"
#include "shell/querybar.h"
#include "shell/open_document.h"
#include "shell/settings.h"
#include "shell/splash.h"
#include "shell/startup_handover.h"
#include "shell/startup_tables.h"
#include "shell_program_support.h"

namespace {

using shelltest::ReadWholeFile;
using shelltest::WriteWholeFile;

// Runs the real start-up against files written beforehand and checks the return value, the boxes,
// the files left on disk and the globals it filled. A test first writes WIN.INI, the template or
// the settings file, then calls Start, which must give 1 for a running program and -1 for a
// refused one. Stop has to come between two starts in one test, because the program's state is
// global. The hand-over tests leave the program out and call the socket functions directly, with
// the listener and the later start in the same process.
class StartupTest : public shelltest::ProgramSession {
 protected:
  // The settings file as long as the template names no other directory; it lies beside WIN.INI,
  // since dir_ is the Windows directory too.
  std::string Settings() const { return dir_.PathOf("ZADEVOZ.INI"); }
  std::string Template() const { return programDir_ + "/NOCTIL.ORI"; }
};

TEST_F(StartupTest, TheFirstStartCopiesTheTemplateAndAddsTheRegionalSettings) {
  WriteWholeFile(dir_.PathOf("WIN.INI"),
                 "[Intl]\r\nsCurrency=EUR\r\niCurrency=3\r\nsThousand=.\r\nsDecimal=,\r\n"
                 "iMeasure=0\r\nsShortDate=dd.MM.yyyy\r\nsLongDate=dddd, d. MMMM yyyy\r\n");
  std::string templ = ReadWholeFile(Template());
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(boxes_.Count(), 0u);
  std::string settings = ReadWholeFile(Settings());
  // The template comes first, byte for byte; what start-up adds follows.
  EXPECT_EQ(settings.find("INI Directory=0"), templ.find("INI Directory=0"));
  // iCurrency=3 puts the symbol after the amount with a blank between, so the sample becomes
  // 1.234,45 EUR with the separators given above.
  EXPECT_NE(settings.find("Example money=1.234,45 EUR"), std::string::npos) << settings;
  EXPECT_NE(settings.find("CM=1"), std::string::npos);
  // Both date values come from sShortDate: dd.MM.yyyy gives the order DMY and the separator.
  EXPECT_NE(settings.find("Order of date=DMY"), std::string::npos);
  EXPECT_NE(settings.find("Date separator=."), std::string::npos);
  EXPECT_NE(settings.find("Date code=E"), std::string::npos) << settings;
  EXPECT_EQ(NumberFormat.symbolFirst, 0);
  // The blank between amount and symbol is kept as part of the symbol.
  EXPECT_EQ(std::string(NumberFormat.currencySymbol), " EUR");
  EXPECT_EQ(NumberFormat.decimalChar, ',');
  EXPECT_EQ(NumberFormat.thousandsChar, '.');
  Stop();

  // The next start finds the file and derives nothing again.
  WriteWholeFile(dir_.PathOf("WIN.INI"), "[Intl]\r\niMeasure=1\r\n");
  ASSERT_EQ(Start(), 1);
  // WIN.INI now says iMeasure=1, yet CM=1 stays, because an existing settings file is not derived
  // anew.
  EXPECT_NE(ReadWholeFile(Settings()).find("CM=1"), std::string::npos);
}

TEST_F(StartupTest, AMissingTemplateIsNamedAndNoSettingsFileIsLeft) {
  std::filesystem::remove(Template());
  // After -1 Start pumps no messages, and Stop returns at once because it acts on a started_ of 1.
  EXPECT_EQ(Start(), -1);
  ASSERT_EQ(boxes_.Count(), 1u);
  // The literal is split after \xF6 because a hex escape takes in all hex digits that follow, and
  // the next letters are f.
  EXPECT_EQ(boxes_.Last().text, "Kann nicht ge\xF6" "ffnet werden: " + std::string(SettingsTemplate));
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
  EXPECT_EQ(boxes_.Last().icon(), static_cast<UINT>(MB_ICONSTOP));
  EXPECT_FALSE(boxes_.Last().owner);
  EXPECT_FALSE(std::filesystem::exists(Settings()));
  EXPECT_FALSE(FrameWindow);

  // Once the template is back, the next start creates the file. (A failed
  // start releases nothing: the process ends; here the test does it.)
  UnregisterFrameClasses();
  std::filesystem::copy_file(std::string(NOCTIL_SOURCE_DIR) + "/res/NOCTIL.ORI", Template());
  boxes_.Clear();
  EXPECT_EQ(Start(), 1);
  EXPECT_TRUE(std::filesystem::exists(Settings()));
}

TEST_F(StartupTest, AnUnreadableTemplateIsNamedToo) {
  std::filesystem::remove(Template());
  // A directory under the template's name exists but cannot be read as a file, which tells this
  // case from the missing one.
  std::filesystem::create_directory(Template());
  EXPECT_EQ(Start(), -1);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text.rfind("Kann nicht ge\xF6" "ffnet werden: ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(Settings()));
}

TEST_F(StartupTest, ASettingsDirectoryThatCannotBeUsedNamesTheSettingsFile) {
  WriteWholeFile(dir_.PathOf("datei"), "x");
  // "datei" is a plain file, so no directory can exist below it and the settings file cannot be
  // created there. The box therefore names the settings file and not the template.
  WriteWholeFile(Template(), "[Network]\r\nINI Directory=" + dir_.PathOf("datei/unter") + "\r\n");
  EXPECT_EQ(Start(), -1);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Erstellung unm\xF6glich: " + std::string(SettingsFile));
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
}

TEST_F(StartupTest, TheTemplateNamesTheSettingsDirectory) {
  std::string other = dir_.PathOf("anderswo");
  std::filesystem::create_directories(other);
  // With or without a closing slash, the directory must end in exactly one backslash.
  for (const std::string& value : {other, other + "/"}) {
    WriteWholeFile(Template(), "[Network]\r\nINI Directory=" + value + "\r\n");
    ASSERT_EQ(Start(), 1) << value;
    EXPECT_EQ(std::string(SettingsDirectory), other + "\\") << value;
    EXPECT_TRUE(std::filesystem::exists(other + "/ZADEVOZ.INI")) << value;
    EXPECT_TRUE(std::filesystem::exists(other + "/Noctil.log")) << value;
    Stop();
    // Without this the second round would find the file of the first, and its existence would
    // prove nothing.
    std::filesystem::remove(other + "/ZADEVOZ.INI");
  }
}

TEST_F(StartupTest, DamagedSettingsValuesTakeTheirDefaultsAndClamps) {
  std::string path = MakeFile("a.qel", shelltest::kTwoDocuments);
  WriteWholeFile(Settings(),
                 "[Noctil]\r\nMax File On Start=viel\r\nWindow Background Color=0\r\n"
                 "Link Color=99\r\nFuzzy =25\r\nTurn Menu Off=ja\r\nFont Size=-3\r\n");
  ASSERT_EQ(Start(path), 1);
  EXPECT_EQ(boxes_.Count(), 0u);
  // Out-of-range numbers are replaced without a box: the background 0 becomes 16, the link colour
  // 99 becomes 3 and the fuzzy level 25 becomes 2.
  EXPECT_EQ(gSettings.windowBackgroundColor, 16);
  EXPECT_EQ(gSettings.linkColor, 3);
  EXPECT_EQ(gSettings.fuzzyLevel, 2);
  // "viel" reads as 0: the window is not maximised.
  ASSERT_TRUE(CurrentDocWindow);
  EXPECT_FALSE(IsZoomed(CurrentDocWindow));
  // "Turn Menu Off=ja" does not count as switched on, so the frame keeps its menu.
  EXPECT_EQ(GetMenu(FrameWindow), DocumentMenu);
}

TEST_F(StartupTest, TheWindowClassesAreRegisteredWithTheirExtraBytes) {
  ASSERT_EQ(Start(), 1);
  struct Expected {
    const char* name;
    int extra;
  };
  // The extra bytes hold data of the single window. Code that reads or writes them by offset
  // depends on these sizes, so a smaller number would put the last offsets out of reach.
  for (Expected e : {Expected{"Noctil", 0}, Expected{"NX_MDI", 6}, Expected{"NX_StatLine", 0},
                     Expected{"NX_Commandline", 0}, Expected{"NX_Ret", 30},
                     Expected{"NX_ToolBar", 0}}) {
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(platform::ProgramInstance(), e.name, &wc)) << e.name;
    EXPECT_EQ(wc.cbWndExtra, e.extra) << e.name;
  }
  WNDCLASS doc{};
  GetClassInfo(platform::ProgramInstance(), "NX_MDI", &doc);
  // Without CS_DBLCLKS a window gets a second plain button press in place of a double-click
  // message.
  EXPECT_TRUE(doc.style & CS_DBLCLKS);
  EXPECT_TRUE(QueryBarWindow);
  EXPECT_TRUE(ToolbarWindow);
  EXPECT_TRUE(StatusLineWindow);
  EXPECT_EQ(GetDlgCtrlID(QueryBarWindow), 1237);
}

TEST_F(StartupTest, TheDefaultFontIsTheLastFaceOfThatName) {
  ASSERT_EQ(Start(), 1);
  ASSERT_GT(FaceCount, 0);
  FontListEntry e = FaceTableEntry(DefaultFontIndex);
  // The machine running the test may lack this font; then the face name is not checked.
  if (FindFaceIndex("Courier New", kFaceTableEntries, -1) >= 0) {
    EXPECT_STREQ(e.faceName, "Courier New");
  }
  Stop();
  WriteWholeFile(Settings(), "[Noctil]\r\nFont Index=Gibt Es Nicht\r\n");
  ASSERT_EQ(Start(), 1);
  // A face name that is not in the table falls back to the first entry.
  EXPECT_EQ(DefaultFontIndex, 0);
}

// The tables read last.
class StartupTablesTest : public StartupTest {};

TEST_F(StartupTablesTest, TheSortTableRanksTheListedCharactersFirst) {
  WriteWholeFile(Settings(), "[Noctil]\r\nSort table=ZYX\r\n");
  ASSERT_EQ(Start(), 1);
  // The table is indexed by character code less 32 and holds ranks. The blank takes rank 1, the
  // listed Z, Y and X take 2 to 4, and the remaining characters follow in code order, so '!' gets
  // 5 and '"' gets 6.
  EXPECT_EQ(CollationTable[' ' - 32], 1);
  EXPECT_EQ(CollationTable['Z' - 32], 2);
  EXPECT_EQ(CollationTable['Y' - 32], 3);
  EXPECT_EQ(CollationTable['X' - 32], 4);
  EXPECT_EQ(CollationTable['!' - 32], 5);
  EXPECT_EQ(CollationTable['"' - 32], 6);
}

TEST_F(StartupTablesTest, ARepeatedSortCharacterKeepsItsFirstPlaceAndNoRankIsShared) {
  WriteWholeFile(Settings(), "[Noctil]\r\nSort table=BAB\r\n");
  ASSERT_EQ(Start(), 1);
  EXPECT_LT(CollationTable['B' - 32], CollationTable['A' - 32]);
  // A set drops equal values, so equal sizes mean that no two characters share a rank. Rank 0 must
  // not occur, since a table of zeros stands for no collation.
  std::set<int> ranks(CollationTable.begin(), CollationTable.end());
  EXPECT_EQ(ranks.size(), CollationTable.size());
  EXPECT_EQ(ranks.count(0), 0u);
}

TEST_F(StartupTablesTest, WithoutASortTableNoCollationIsUsed) {
  ASSERT_EQ(Start(), 1);
  for (BYTE rank : CollationTable) EXPECT_EQ(rank, 0);
}

TEST_F(StartupTablesTest, TheBuiltInNoiseWordsAreWrittenBackInPieces) {
  ASSERT_EQ(Start(), 1);
  std::string list = NoiseWordList;
  EXPECT_EQ(list.rfind("DER DIE DAS ", 0), 0u);
  std::string settings = ReadWholeFile(Settings());
  EXPECT_NE(settings.find("Index Noise Words1=DER DIE DAS"), std::string::npos);
  EXPECT_NE(settings.find("Index Noise Words2="), std::string::npos);
  Stop();
  // The next start reads the keys back into the same list.
  NoiseWordList[0] = 0;
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(std::string(NoiseWordList), list);
}

TEST_F(StartupTablesTest, OwnNoiseWordsLifoAndArticlesAreRead) {
  WriteWholeFile(Settings(),
                 "[Noctil]\r\nIndex Noise Words1=EINS ZWEI\r\nIndex Noise Words2=DREI\r\n"
                 "LIFO=1x\r\nArticles of speech=le la les\r\n");
  ASSERT_EQ(Start(), 1);
  // The numbered keys are joined in order with one blank between them, and these words replace the
  // built-in list.
  EXPECT_STREQ(NoiseWordList, "EINS ZWEI DREI");
  // "1x" still switches the order on, despite the letter after the digit.
  EXPECT_TRUE(LifoOrder);
  EXPECT_STREQ(ArticleList, "LE LA LES");
  EXPECT_EQ(LegacyCommandTable[2], 1200);
  EXPECT_EQ(LegacyCommandTable[43], 5402);
  EXPECT_EQ(LegacyCommandTable[122], 8250);
}

TEST_F(StartupTablesTest, MoneySamplesGiveTheirSymbolAndSeparators) {
  WriteWholeFile(Settings(), "[Noctil]\r\nExample money=$1,234.56\r\n");
  ASSERT_EQ(Start(), 1);
  // The symbol stands before the amount here, and the comma and point swap the roles they have in
  // the EUR sample.
  EXPECT_EQ(NumberFormat.symbolFirst, 1);
  EXPECT_STREQ(NumberFormat.currencySymbol, "$");
  EXPECT_EQ(NumberFormat.thousandsChar, ',');
  EXPECT_EQ(NumberFormat.decimalChar, '.');
}

// The hand-over of a later start to the running one.
class HandOverTest : public ::testing::Test {
 protected:
  // Keeps the socket path independent of the runtime directory of whoever runs the tests.
  void SetUp() override { unsetenv("XDG_RUNTIME_DIR"); }
  // Runs before dir_ is destroyed, so listening has ended by the time the directory is deleted.
  void TearDown() override { StopListening(); }
  shelltest::TempSettingsDir dir_;
  support::HeadlessSession session_;
};

TEST_F(HandOverTest, ALaterStartReachesTheFirstWhichComesToTheFront) {
  EXPECT_FALSE(HandOverToRunningInstance());
  ASSERT_TRUE(ListenForLaterStarts());
  ASSERT_TRUE(shelltest::RegisterTestClass("HandOverFrame"));
  HWND frame = CreateWindow("HandOverFrame", "F", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, HWND(),
                            HMENU(), platform::ProgramInstance(), nullptr);
  // Minimised first, so that coming to the front shows as a restored window.
  ShowWindow(frame, SW_MINIMIZE);
  EXPECT_TRUE(HandOverToRunningInstance());
  // The hand-over above already succeeded with nobody accepting yet: the connection waits until
  // this call takes it. The count covers the waiting starts, so a second call gives 0 and does not
  // block.
  EXPECT_EQ(AcceptHandOvers(frame), 1);
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_EQ(AcceptHandOvers(frame), 0);
  DestroyWindow(frame);
  StopListening();
  EXPECT_FALSE(std::filesystem::exists(HandOverSocketPath()));
  EXPECT_FALSE(HandOverToRunningInstance());
}

TEST_F(HandOverTest, TheSocketOfACrashedInstanceDoesNotBlockTheNextStart) {
  std::string path = HandOverSocketPath();
  ASSERT_FALSE(path.empty());
  // A socket file nobody listens on, as a killed instance leaves it.
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing a bound socket leaves its file behind, so the path exists while a connection to it is
  // refused.
  close(s);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(HandOverToRunningInstance());
  // The stale socket file is replaced, whereas an ordinary file of that name is kept and makes
  // listening fail, as the next test shows.
  EXPECT_TRUE(ListenForLaterStarts());
  EXPECT_TRUE(HandOverToRunningInstance());
}

TEST_F(HandOverTest, AnotherFileOfThatNameIsLeftAlone) {
  std::string path = HandOverSocketPath();
  WriteWholeFile(path, "nicht anfassen");
  EXPECT_FALSE(ListenForLaterStarts());
  EXPECT_EQ(ReadWholeFile(path), "nicht anfassen");
  std::filesystem::remove(path);
}

TEST_F(HandOverTest, EachSettingsDirectoryHasItsOwnInstance) {
  std::string first = HandOverSocketPath();
  // Its constructor makes the new directory the settings directory, and the socket path follows.
  shelltest::TempSettingsDir other;
  EXPECT_NE(HandOverSocketPath(), first);
}

}  // namespace

namespace {

TEST_F(StartupTest, TheSplashFollowsTheTemplateAndIsGoneOnceStartUpEnds) {
  ASSERT_EQ(Start(), 1);
  EXPECT_FALSE(SplashWindow);
  bool intro = false;
  for (const auto& d : dialogs_.Opened()) intro = intro || d.templateName == "NX_INTRO";
  EXPECT_TRUE(intro);
  Stop();

  // Drops the records of the first start, so the search below sees the dialogs of the second
  // alone.
  dialogs_.Clear();
  WriteWholeFile(Template(), "[Noctil]\r\nIntro Dialog=0\r\n");
  // The settings file's own value has no effect.
  WriteWholeFile(Settings(), "[Noctil]\r\nIntro Dialog=1\r\n");
  ASSERT_EQ(Start(), 1);
  bool second = false;
  for (const auto& d : dialogs_.Opened()) second = second || d.templateName == "INTRO2";
  EXPECT_TRUE(second);
  EXPECT_FALSE(SplashWindow);
}

}  // namespace
