// Comma-separated exports: one row per document with the values of the
// entry form's fields in its order, quotes doubled, a missing field an
// empty value in its place; the file reads back with Python's csv module.
#include "export_test_support.h"

#include "store/record_cache.h"

namespace {

using namespace exporttest;

// Index in the three-entry type list, which the whole-file export offers. In the two-entry list of
// the current document the same index means RTF.
constexpr int kCsvEntry = 1;

// The form names NAME twice, which must not give a second column. The documents cover a quoted
// value, an empty field, a missing field and no field at all.
constexpr char kPeople[] = R"(file windows
template form
  text "NAME[ ]\nORT[ ]\nNAME[ ]\nNOTIZ[ ]"
document a
  text "NAME[Meier] ORT[Berlin] NOTIZ[sagt \"ja\"]"
document b
  text "NAME[Schulz] ORT[] NOTIZ[x]"
document c
  text "ORT[Hamburg] NOTIZ[ohne Namen]"
document d
  text "Kein Feld hier"
)";

class CsvExportTest : public ExportSession {};

TEST_F(CsvExportTest, EveryDocumentIsOneRowInTheOrderOfTheEntryForm) {
  Open(kPeople);
  SetAnsi(true);
  const std::string csv = Export(kExportWholeFile, "leute.csv", {.type = kCsvEntry});
  // The columns come from the form: NAME, ORT, NOTIZ. Document c has no NAME, so its row starts
  // with an empty value and Hamburg stays in the second column; document d still gets a row of
  // three empty values.
  EXPECT_EQ(csv,
            "\"Meier\",\"Berlin\",\"sagt \"\"ja\"\"\"\r\n"
            "\"Schulz\",\"\",\"x\"\r\n"
            "\"\",\"Hamburg\",\"ohne Namen\"\r\n"
            "\"\",\"\",\"\"\r\n");
  // The chosen list entry is remembered. The default 9 would show that the key was never written.
  EXPECT_EQ(GetPrivateProfileInt("Import Export", "Export Type1", 9, SettingsFile), 1u);
  // The names were collected once each, in their order.
  EXPECT_NE(std::string(QueryText).find("NAME["), std::string::npos);
  EXPECT_EQ(std::string(QueryText).find("NAME["), std::string(QueryText).rfind("NAME["));

  // newline='' hands the CR LF row ends to the csv module unchanged, and cp1252 matches the ANSI
  // setting made above.
  const std::string script = std::string("python3 -c \"import csv,sys\n"
                                         "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252')))\n"
                                         "print(repr(rows))\" ") + OutPath("leute.csv");
  int status = 0;
  const std::string rows = Run(script, &status);
  ASSERT_EQ(status, 0) << rows;
  EXPECT_EQ(rows,
            "[['Meier', 'Berlin', 'sagt \"ja\"'], ['Schulz', '', 'x'], ['', 'Hamburg', 'ohne Namen'], "
            "['', '', '']]\n");
}

TEST_F(CsvExportTest, ValuesAreWrittenInCp850UnlessAnsi) {
  Open("file windows\ntemplate form\n  text \"STADT[ ]\"\ndocument a\n  text \"STADT[M\\xfcnchen]\"\n");
  SetAnsi(false);
  // The same letter is 0xFC in the ANSI code page and 0x81 in CP850. A form with one field gives
  // rows of one value without a comma.
  EXPECT_EQ(Export(kExportWholeFile, "oem.csv", {.type = kCsvEntry}), "\"M\x81nchen\"\r\n");
}

TEST_F(CsvExportTest, TheGapSettingsWriteNoBlankLinesButAFormFeedForP) {
  Open(kPeople);
  SetAnsi(true);
  SetHeaderByte(export_field::kGapLines, 2);
  const std::string two = Export(kExportWholeFile, "zwei.csv", {.type = kCsvEntry});
  // Each row ends in CR LF, so a blank line between rows would show as two of them in succession.
  EXPECT_EQ(two.find("\r\n\r\n"), std::string::npos) << two;
  SetHeaderByte(export_field::kGapLines, 255);
  SetHeaderByte(export_field::kGapChar, 'P');
  const std::string page = Export(kExportWholeFile, "seite.csv", {.type = kCsvEntry});
  // The first row has 30 characters and CR LF makes 32, so the 33rd is the form feed, which comes
  // after the row end.
  EXPECT_EQ(page.substr(0, 33), "\"Meier\",\"Berlin\",\"sagt \"\"ja\"\"\"\r\n\f") << page;
}

TEST_F(CsvExportTest, AFileWithoutEntryFormSaysSoAndWritesNothing) {
  Open("file windows\ndocument a\n  text \"NAME[x]\"\n");
  // The columns are taken from the entry form, so the NAME field in the document alone gives
  // nothing to write.
  const std::string csv = Export(kExportWholeFile, "keine.csv", {.type = kCsvEntry});
  EXPECT_EQ(csv, "");
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Keine Felder definiert");
  EXPECT_EQ(dialogs_.Last("EXPRT").atEnd.Text(IDCANCEL), "Schließen");
}

TEST_F(CsvExportTest, TheSeparatorLabelShowsKeineAfterACommaSeparatedExport) {
  Open(kPeople);
  SetSeparator(2);
  Export(kExportWholeFile, "erst.csv", {.type = kCsvEntry});
  // The second command only opens the save dialog to read its label and is cancelled. The page
  // break set as separator does not show, because the type of the last export was comma-separated.
  dialogs_.On("#1600").Press(IDCANCEL);
  Command(kExportWholeFile);
  EXPECT_EQ(dialogs_.Last("#1600").atInit.Text(1210), "Keine");
}

}  // namespace
