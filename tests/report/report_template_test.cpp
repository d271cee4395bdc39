// The report template compiler: golden report code for small templates.
// The code is shown with its byte-28 separators as "|"; measured columns
// are taken from the same font cache the compiler measures with.
#include <gtest/gtest.h>

#include <string>

#include "report_support.h"
#include "store/dates.h"
#include "store/program_prompts.h"

namespace {

using reporttest::Column;

constexpr char kFile[] = R"(file windows
set caseOption 1
document
  text "NAME[ Meier\nORT[ Berlin\nBETRAG[ 10"
report a
  text "Liste\nAdressen\nNAME[ ORT[\n^.{CAS "
report b
  text "Zweispaltig\nNAME[   ORT[\n^."
report c
  text "Leer\n^.\nORT[ Berlin"
report d
  text "Gruppen\nORT[G BETRAG[T\n^G Summe ^C\n^."
report e
  text "Kopf\nUeberschrift Zeile\n\nName: NAME[\n  ORT[X     BETRAG[\n^E\nFuss\n^."
report f
  text "Sort\nNAME[SD ORT[G, BETRAG[+++\n^."
report g
  text "Zeilen\nNAME[\nORT[\n\nBETRAG[ ^R2 NAME[\n^."
report h
  text "Lit\nSag \"hallo\" NAME[ ^D\n^."
report i
  text "Feld\n^F#NAME# ORT#I\n^."
report j
  text "Stil\nNAME[ ORT[\n^."
  entry line=1 col=6 style=1
report k
  text "Summen\nORT[G BETRAG[T\n^G ^C\n^."
  entry line=1 col=0 style=3 size=12
report l
  text "Auswahl\nNAME[\n^.\n{SORT ORT[}\nORT[ Berlin\n\nNAME[ Meier"
report m
  text "Ohne Feld\nnur Text\n^."
report n
  text "Gruppenzeile\nNAME[\n^G2 Ende\n^."
)";

class ReportTemplateTest : public reporttest::ReportSession {
 protected:
  void SetUp() override {
    ReportSession::SetUp();
    StartWith(kFile);
  }
};

TEST_F(ReportTemplateTest, GoldenCode) {
  struct Case {
    const char* report;
    std::string code;
  };
  const std::string col9 = std::to_string(Column("NAME[   "));
  const Case cases[] = {
      // Header lines are left out; two fields one blank apart: OPT, no COL.
      {"Liste", "{SHOW NAME[|OPT SHOW ORT[|"},
      // Three blanks apart: the second is placed at its measured column.
      {"Zweispaltig", "{SHOW NAME[|OPT COL " + col9 + " SHOW ORT[|"},
      // An empty template: the selection and "{".
      {"Leer", "ORT[ Berlin|{"},
      // Group and total fields with a count line and no plain field: no DET.
      {"Gruppen", "{SORT ORT[}|{BRE 1 ORT[|OPT JUS " + std::to_string(Column("ORT[G BETRAG[T")) +
                      " TOT BETRAG[|ROW 1 COL " + std::to_string(Column("^G ")) +
                      " FOOT 1 \"Summe\"|JUS " + std::to_string(Column("^G Summe ^C")) +
                      " TAL|"},
      // A literal before a field, an X field with its margins, RR after it
      // and the report margins again.
      {"Kopf", "{\"Name:\"|SHOW NAME[|ROW+1 OPT MAR " + std::to_string(Column("  ")) + " " +
                   std::to_string(Column("  ORT[X")) + " SHOW ORT[|RR OPT COL " +
                   std::to_string(Column("  ORT[X     ")) + " MAR 0 96 SHOW BETRAG[|"},
      // Sort keys with their options, a width option, DET for a group with a
      // plain field.
      {"Sort", "{SORT :D NAME[ ORT[}|{SHOW NAME[|OPT BRE 1 ORT[|OPT SHOW :10[ BETRAG[| DET"},
      // Rows: ROW+ over an empty line, NEXT and ROW after ^R.
      {"Zeilen", "{SHOW NAME[|ROW+1 OPT SHOW ORT[|ROW+2 OPT SHOW BETRAG[|NEXT ROW 1 OPT COL " +
                     std::to_string(Column("BETRAG[ ^R2 ")) + " SHOW NAME[|"},
      // A field character set by ^F: ":[ " and ":[I ".
      {"Feld", "{FIE # COL " + std::to_string(Column("^F#")) +
                   " SHOW :[ NAME#|OPT SHOW :[I ORT#|"},
      // A stored format before an item gives its style code.
      {"Stil", "{SHOW NAME[|OPT STY  B SHOW ORT[|"},
      // Without DET the style codes at the group field take their G form;
      // the total gets the group style codes at its option letters.
      {"Summen", "{SORT ORT[}|{SIZ 12 STY [B I] GSI 12 GST [B I] BRE 1 ORT[|OPT GSIZ 12 GSTY [N B I] JUS " +
                     std::to_string(Column("ORT[G BETRAG[T", 12, 1, 1)) +
                     " TOT BETRAG[|GSIZ 12 GSTY [N B I] JUS " +
                     std::to_string(Column("^G ^C", 12, 1, 1)) + " TAL|"},
      // A selection with {SORT} keeps the template from adding its own; an
      // empty line ends the selection.
      {"Auswahl", "{SORT ORT[}|ORT[ Berlin|{SHOW NAME[|"},
      // A group line of level 2: ROW 1, COL and FOOT with the digit.
      {"Gruppenzeile", "{SHOW NAME[|ROW 1 COL " + std::to_string(Column("^G2 ")) +
                           " FOOT 2 \"Ende\"|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    EXPECT_EQ(Compile(c.report), c.code);
    EXPECT_EQ(ReportRunApproved, 1);
  }
  // Only the empty template has no field, and says so.
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().caption, "Kein Feld gefunden");
}

TEST_F(ReportTemplateTest, ALiteralWithADoubleQuoteAndTodaysDate) {
  const std::string code = Compile("Lit");
  FormatTodayDate('N');
  EXPECT_EQ(code, std::string("{'Sag \"hallo\"'|SHOW NAME[|\"") + DateText + "\"|");
}

TEST_F(ReportTemplateTest, ATemplateWithoutAFieldSaysSoAndStillCompiles) {
  EXPECT_EQ(Compile("Ohne Feld"), "{");
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().caption, "Kein Feld gefunden");
  EXPECT_EQ(boxes_.Last().text, "Stellen Sie sicher, da\xDF das Feldtrennzeichen korrekt ist");
  EXPECT_EQ(ReportRunApproved, 1);
}

TEST_F(ReportTemplateTest, TheCodeIsLeftInQueryTextWhoseAreaGrowsToHoldIt) {
  Compile("Kopf");
  EXPECT_EQ(std::string(QueryText), LastReportCode());
  EXPECT_GE(QueryTextCapacity(), kQueryTextDefaultCapacity);
  EXPECT_GT(QueryTextCapacity(), LastReportCode().size());
}

}  // namespace

namespace {

constexpr char kPromptFile[] = R"(file windows
document
  text "NAME[ Meier\nORT[ Berlin"
report p
  text "Frage\nNAME[\n^.\nORT[ ''Welcher Ort?]Berlin'"
)";

class ReportPromptTest : public reporttest::ReportSession {};

TEST_F(ReportPromptTest, TheSelectionsPromptIsAnsweredIntoTheCode) {
  StartWith(kPromptFile);
  dialogs_.On("DISPLAYEDIT").SetText(101, "Hamburg").Press(IDOK);
  EXPECT_EQ(Compile("Frage"), "ORT[ Hamburg|{SHOW NAME[|");
  EXPECT_EQ(ReportRunApproved, 1);
}

TEST_F(ReportPromptTest, ACancelledPromptStopsTheCompile) {
  StartWith(kPromptFile);
  dialogs_.On("DISPLAYEDIT").Press(IDCANCEL);
  Compile("Frage");
  EXPECT_EQ(ReportRunApproved, 0);
  EXPECT_EQ(std::string(QueryText), "");
}

}  // namespace
