// Plain-text exports of files built by the file builder: the exact bytes
// for the ranges (current document, whole file, marked document, marked
// text), the separators, the code pages, replace and append.
#include "export_test_support.h"

#include "report/report_dialogs.h"
#include "search/search_engine.h"
#include "store/record_cache.h"
#include "view/docwindow.h"

namespace {

using namespace exporttest;

// The empty line in the first document must survive every export as two CR LF in a row. The
// letters above 0x7F in the third tell the code pages apart.
constexpr char kThreeDocuments[] = R"(file windows
document first
  text "Erste Zeile\n\nDritte Zeile"
document second
  text "Zweites Dokument"
document third
  text "K\xe4se und Br\xf6tchen"
)";

class TextExportTest : public ExportSession {};

// "&Einstellungen" of the save dialog, run to its end before the script
// goes on.
void PressSettings(HWND dialog) { SendMessage(dialog, WM_COMMAND, 1202, 0); }

TEST_F(TextExportTest, TheCurrentDocumentIsItsLinesJoinedByCrLfWithNoneAfterTheLast) {
  Open(kThreeDocuments);
  SetSeparator(1);
  // With no separator the file ends right after the last character, so CR LF stands between lines
  // and not behind each one.
  EXPECT_EQ(Export(kExportCurrent, "eins.txt"), "Erste Zeile\r\n\r\nDritte Zeile");
  ASSERT_FALSE(dialogs_.Opened().empty());
  const support::OpenedDialog& progress = dialogs_.Last("EXPRT");
  EXPECT_EQ(progress.atEnd.Text(103), "1");
  EXPECT_EQ(progress.atEnd.Text(IDCANCEL), "Schließen");
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(TextExportTest, TheWholeFileInEachSeparatorAndCodePage) {
  struct Case {
    BYTE separator;
    bool ansi;
    std::string expected;
  };
  // Separator 0 puts one CR LF and 2 a form feed behind every document, the last included, while 1
  // runs the documents together. The code page changes only the third document.
  const std::vector<Case> cases = {
      {1, true, "Erste Zeile\r\n\r\nDritte ZeileZweites DokumentK\xe4se und Br\xf6tchen"},
      {0, true, "Erste Zeile\r\n\r\nDritte Zeile\r\nZweites Dokument\r\nK\xe4se und Br\xf6tchen\r\n"},
      {2, true, "Erste Zeile\r\n\r\nDritte Zeile\fZweites Dokument\fK\xe4se und Br\xf6tchen\f"},
      // CP850: ä 0x84, ö 0x94.
      {1, false, "Erste Zeile\r\n\r\nDritte ZeileZweites DokumentK\x84se und Br\x94tchen"},
  };
  Open(kThreeDocuments);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "separator " << int(c.separator) << " ansi " << c.ansi);
    SetSeparator(c.separator);
    SetAnsi(c.ansi);
    // The index comes from the address of the element, which works because c is a reference into
    // the vector. A new name for each case keeps the overwrite question away.
    const std::string name = "alle" + std::to_string(&c - cases.data()) + ".txt";
    EXPECT_EQ(Export(kExportWholeFile, name), c.expected);
    EXPECT_EQ(dialogs_.Last("EXPRT").atEnd.Text(103), "3");
  }
  // The shown document is shown again.
  EXPECT_EQ(LineText(0), "Erste Zeile");
}

TEST_F(TextExportTest, AppendingAddsAtTheEndWithoutTheOverwriteQuestion) {
  Open(kThreeDocuments);
  SetSeparator(0);
  SetAnsi(true);
  // The file must exist beforehand, since its old content has to stay in front. The closing CR LF
  // in the result comes from separator 0.
  shelltest::WriteWholeFile(OutPath("mehr.txt"), "Vorher\r\n");
  EXPECT_EQ(Export(kExportCurrent, "mehr.txt", {.append = true}),
            "Vorher\r\nErste Zeile\r\n\r\nDritte Zeile\r\n");
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(TextExportTest, ReplacingAnExistingFileAsksFirstAndNoKeepsTheDialogOpen) {
  Open(kThreeDocuments);
  SetSeparator(1);
  shelltest::WriteWholeFile(OutPath("alt.txt"), "alter Inhalt");
  // No: the dialog stays open and is then cancelled; the file is kept.
  boxes_.Answer(IDNO);
  // After the answer No the dialog is still open, so the script needs a second press, Cancel, to
  // let the command return.
  dialogs_.On("#1600").SetText(1152, "alt.txt").Press(IDOK).Press(IDCANCEL);
  Command(kExportCurrent);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_NE(boxes_.Last().text.find("Datei bereits vorhanden."), std::string::npos) << boxes_.Last().text;
  EXPECT_EQ(boxes_.Last().caption, "Export");
  EXPECT_EQ(shelltest::ReadWholeFile(OutPath("alt.txt")), "alter Inhalt");
  // Yes: replaced.
  boxes_.Answer(IDYES);
  // The old content is longer in no way that could show, so the exact comparison is what proves
  // that nothing of it is left.
  EXPECT_EQ(Export(kExportCurrent, "alt.txt"), "Erste Zeile\r\n\r\nDritte Zeile");
}

TEST_F(TextExportTest, ANameWithoutExtensionGetsTxtAndTheKeysAreWritten) {
  Open(kThreeDocuments);
  SetSeparator(1);
  Export(kExportCurrent, "ohne");
  // The extension is added in capitals, which matters where file names are case-sensitive.
  EXPECT_TRUE(std::filesystem::exists(OutPath("ohne.TXT")));
  char directory[260] = "";
  GetPrivateProfileString("Import Export", "Export Directory", "", directory, sizeof directory, SettingsFile);
  EXPECT_NE(std::string(directory), "");
  // The current document uses the two-entry type list, whose choice is kept under its own key. 0
  // is the text entry, and the default 9 would mean that nothing was written.
  EXPECT_EQ(GetPrivateProfileInt("Import Export", "Export Type2", 9, SettingsFile), 0u);
}

TEST_F(TextExportTest, TheMarkedDocumentAndTheMarkedText) {
  Open(std::string(kThreeDocuments) + "marked second\n");
  SetSeparator(1);
  SetAnsi(true);
  EXPECT_EQ(Export(kExportMarked, "markiert.txt"), "Zweites Dokument");
  // Inside one line: columns 2, 3 and 4.
  SelAnchorLine = 0, SelAnchorColumn = 2;
  // The end column is not part of the selection: columns 2 to 5 of "Erste Zeile" give "ste".
  CaretLine = SelExtentLine = 0, CaretColumn = SelExtentColumn = 5;
  EXPECT_EQ(Export(kExportMarkedText, "teil.txt"), "ste");
  // Over lines, chosen backwards: from the start column, up to the end
  // column, CR LF between, none after.
  SelAnchorLine = 2, SelAnchorColumn = 6;
  CaretLine = SelExtentLine = 0, CaretColumn = SelExtentColumn = 6;
  EXPECT_EQ(Export(kExportMarkedText, "zeilen.txt"), "Zeile\r\n\r\nDritte");
}

TEST_F(TextExportTest, APictureLeavesNoTraceInTheText) {
  Open("picture p kind=0 width=8 height=2 rowbytes=2\ndata fill 4 170\n"
       "document one\n  text \"vor\\x1Fnach\\n\\x1F\\nEnde\"\n"
       "  entry line=0 col=3 pictures=p picture=0\n  entry line=1 col=0 picture=0\n");
  SetSeparator(1);
  EXPECT_EQ(Export(kExportCurrent, "bild.txt"), "vornach\r\n\r\nEnde");
}

TEST_F(TextExportTest, TheOwnSeparatorTextTypedInTheSettingsIsWritten) {
  Open(std::string(kThreeDocuments) + "exportseparator \"gespeichert\"\n");
  SetAnsi(true);
  // The settings dialog: own text typed.
  dialogs_.On("#1600").Do(PressSettings).SetText(1152, "eigen.txt").Press(IDOK);
  // 110 chooses the own text and 109 the ANSI code page. The typed text takes the place of the
  // stored one, and it follows the last document too.
  dialogs_.On("EXPDEL").Check(110).SetText(112, "--8<--").Check(109).Press(IDOK);
  Command(kExportWholeFile);
  EXPECT_EQ(shelltest::ReadWholeFile(OutPath("eigen.txt")),
            "Erste Zeile\r\n\r\nDritte Zeile--8<--Zweites Dokument--8<--K\xe4se und Br\xf6tchen--8<--");
}

TEST_F(TextExportTest, TheStoredSeparatorTextShowsInTheSettingsAndIsWritten) {
  Open(std::string(kThreeDocuments) + "exportseparator \"###\"\n");
  SetAnsi(true);
  // The stored text is used only through these header bytes: a separator is defined, and it is a
  // text. The kind 0 alone would mean a blank line.
  SetHeaderByte(export_field::kSeparatorDefined, 1);
  SetHeaderByte(export_field::kSeparatorKind, 0);
  SetHeaderByte(export_field::kSeparatorIsText, 1);
  dialogs_.On("#1600")
      .Read([](const support::DialogView& v) { EXPECT_EQ(v.Text(1210), "TEXT"); })
      .Do(PressSettings)
      .SetText(1152, "gespeichert.txt")
      .Press(IDOK);
  // The settings are read and then cancelled, so the export that follows must still use the stored
  // text and not lose it.
  dialogs_.On("EXPDEL")
      .Read([](const support::DialogView& v) {
        EXPECT_EQ(v.Text(112), "###");
        EXPECT_EQ(v.Control(110)->check, 1);
        EXPECT_FALSE(v.Control(113)->visible);
      })
      .Press(IDCANCEL);
  Command(kExportCurrent);
  EXPECT_EQ(shelltest::ReadWholeFile(OutPath("gespeichert.txt")), "Erste Zeile\r\n\r\nDritte Zeile###");
}

TEST_F(TextExportTest, TheSettingsDialogSetsTheSeparatorAndTheCodePage) {
  Open(kThreeDocuments);
  SetAnsi(false);
  dialogs_.On("#1600").Do(PressSettings).SetText(1152, "umbruch.txt").Press(IDOK);
  // 108 chooses the page break and 109 ANSI. The two go to different places: the separator into
  // the header of the document file, the code page into the settings file.
  dialogs_.On("EXPDEL").Check(108).Check(109).Press(IDOK);
  Command(kExportWholeFile);
  EXPECT_EQ(HeaderByte(export_field::kSeparatorKind), 2);
  EXPECT_EQ(GetPrivateProfileInt("Import Export", "ANSI Format", 0, SettingsFile), 1u);
  EXPECT_EQ(shelltest::ReadWholeFile(OutPath("umbruch.txt")),
            "Erste Zeile\r\n\r\nDritte Zeile\fZweites Dokument\fK\xe4se und Br\xf6tchen\f");
  // The label in the save dialog is read at its end, after the settings have closed, so it has to
  // follow the new choice.
  EXPECT_EQ(dialogs_.Last("#1600").atEnd.Text(1210), "Seitenumbruch");
}

TEST_F(TextExportTest, AFileWithoutDocumentsWritesNothing) {
  Open("file windows\n");
  EXPECT_EQ(Export(kExportWholeFile, "leer.txt"), "");
  // The progress dialog runs even with nothing to write, and its counter stays at 0.
  EXPECT_EQ(dialogs_.Last("EXPRT").atEnd.Text(103), "0");
}

TEST_F(TextExportTest, ATargetOpenInADocumentWindowIsRefused) {
  Open(kThreeDocuments);
  // This is the file that Open made and the program has open. The refusal keeps the save dialog
  // open, so Cancel is needed to end the command.
  dialogs_.On("#1600").SetText(1152, "export.qel").Press(IDOK).Press(IDCANCEL);
  Command(kExportCurrent);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Speicherung in eine bereits geöffnete Datei nicht möglich");
}

TEST_F(TextExportTest, AFailedOpenIsReported) {
  Open(kThreeDocuments);
  // A file that nobody may create, not even the super-user.
  dialogs_.On("#1600").SetText(1152, "/proc/version").Press(IDOK);
  // The command is run directly because Export would read the result from the work folder, where
  // this target does not lie.
  Command(kExportCurrent);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().caption, "Fehler");
  // The box names the path as the program completed it, in capitals and with the extension added.
  EXPECT_NE(boxes_.Last().text.find("/PROC/VERSION.TXT\r\n"), std::string::npos) << boxes_.Last().text;
  // The file is opened before the progress dialog appears, so a failure must leave that dialog
  // unopened.
  EXPECT_TRUE(std::none_of(dialogs_.Opened().begin(), dialogs_.Opened().end(),
                           [](const support::OpenedDialog& d) { return d.templateName == "EXPRT"; }));
}

}  // namespace

namespace {

using namespace exporttest;

// The selection is the query dialogs' (REPORT_SELECTION); a stand-in for
// it chooses here, and the dialogs' own is put back afterwards.
class SelectedExportTest : public ExportSession {
 protected:
  // The pointer is global, so it is put back before the base class ends the program; otherwise the
  // next test would run this test's choice.
  void TearDown() override {
    ChooseExportSelection = saved_;
    ExportSession::TearDown();
  }
  // Taken when the fixture is built, before the test body can replace the pointer.
  BOOL (*saved_)(HWND) = ChooseExportSelection;
};

TEST_F(SelectedExportTest, TheCombinedQueryChoosesTheSelectionAndItsCancelEndsTheExport) {
  ASSERT_NE(ChooseExportSelection, nullptr);
  Open(kThreeDocuments);
  // This test uses the program's own selection and only answers its dialog with Cancel.
  dialogs_.On("REPORT_SELECTION").Press(IDCANCEL);
  Command(1904);
  auto opened = [&](const char* name) {
    return std::any_of(dialogs_.Opened().begin(), dialogs_.Opened().end(),
                       [&](const support::OpenedDialog& d) { return d.templateName == name; });
  };
  EXPECT_TRUE(opened("REPORT_SELECTION"));
  // The selection comes before the save dialog, so a cancel must end the command without asking
  // for a file name.
  EXPECT_FALSE(opened("#1600"));
  EXPECT_EQ(ExportSelection, 0);
}

TEST_F(SelectedExportTest, TheSelectionChosenForTheExportIsWrittenAndCancelWritesNothing) {
  Open(kThreeDocuments);
  SetSeparator(0);
  SetAnsi(true);
  // A lambda without captures can stand in a plain function pointer. It clears the query first, as
  // AppendQueryText adds to what is there, and its TRUE lets the export go on.
  ChooseExportSelection = [](HWND) {
    QueryText[0] = 0;
    AppendQueryText("Zweites");
    return TRUE;
  };
  // Only the second document contains "Zweites", so the other two are left out. Separator 0 adds
  // the CR LF.
  EXPECT_EQ(Export(1904, "auswahl.txt"), "Zweites Dokument\r\n");
  EXPECT_EQ(dialogs_.Last("#1600").atInit.controls.empty(), false);
  // The three-type list: the comma-separated entry is offered.
  const support::ControlState* types = dialogs_.Last("#1600").atInit.Control(1136);
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->items.size(), 3u);

  ChooseExportSelection = [](HWND) { return FALSE; };
  // The count is taken after the first export, whose dialogs are in the list too. FALSE must open
  // no further dialog at all.
  const std::size_t opened = dialogs_.Opened().size();
  Command(1904);
  EXPECT_EQ(dialogs_.Opened().size(), opened);
}

}  // namespace

namespace {

using namespace exporttest;

class ReportExportTest : public ExportSession {};

// The report runs into a results window, whose lines are then written.
TEST_F(ReportExportTest, TheReportsOutputIsExported) {
  // The first line of the report's text is the name chosen in the dialog below, and its last line
  // limits the output to addresses in Berlin.
  Open(R"(file windows
document
  text "NAME[ Meier\nORT[ Berlin"
document
  text "NAME[ Schulz\nORT[ Hamburg"
report
  text "Adressliste\nNAME[ ORT[\n^.{CAS NAM ALL \nORT[ Berlin"
)");
  SetAnsi(true);
  // One command opens both dialogs, first the choice of the report and then the save dialog, so
  // both are scripted beforehand.
  dialogs_.On("RPT_RUN").SetText(kReportNameCombo, "Adressliste").Press(kReportOkButton);
  dialogs_.On("#1600").SetText(1152, "report.txt").Press(IDOK);
  Command(1905);
  const std::string text = shelltest::ReadWholeFile(OutPath("report.txt"));
  // The selection lets only the Berlin address through.
  EXPECT_NE(text.find("Meier"), std::string::npos) << text;
  // Schulz lives in Hamburg; finding the name would mean that the selection of the report was not
  // applied.
  EXPECT_EQ(text.find("Schulz"), std::string::npos) << text;
  EXPECT_EQ(boxes_.Count(), 0u);
  // The results window of the output is closed after the export; the
  // document window is left.
  session_.PumpUntilIdle();
  // The pump before this lets the window messages still waiting be handled, so that the count
  // shows the final state.
  EXPECT_EQ(DocWindows().size(), 1u);
  EXPECT_EQ(OutputRedirection, 0);
}

}  // namespace
