// Run-time prompts in stored query texts: stored text with prompts and the
// user's scripted answers in, QueryText and what the dialog showed out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/program_prompts.h"
#include "store/record_cache.h"
#include "support/dialog_script.h"
#include "support/headless_session.h"
#include "windows.h"

namespace {

// One answer of the user: OK with a typed text (or the proposal as shown
// when `typed` is null), or Cancel.
struct Answer {
  const char* typed;
  bool cancel = false;
};

// Both strings are read from the dialog before the script types or presses a button, so `proposal`
// is what the program offered, not what the user answered.
struct Shown {
  std::string question;
  std::string proposal;
};

class PromptTest : public ::testing::Test {
 protected:
  // The block must be allocated before QueryText is touched, because QueryText lives in the record
  // cache block. The other variables are globals that keep their values from test to test, so a
  // forgotten reset would let one test's answer or error state show up in the next.
  void SetUp() override {
    AllocRecordCache();
    QueryText[0] = 0;
    ProgramAnswer[0] = 0;
    ProgramPromptError = 0;
    TemplateCollecting = 0;
  }
  void TearDown() override {
    FreeRecordCache();
    TemplateCollecting = 0;
  }

  // Collects `text` with the answers given, in order; returns QueryText.
  std::string Collect(const std::string& text, const std::vector<Answer>& answers) {
    // Each answer scripts one opening of the dialog, in the order the prompts stand in the text.
    // The order of steps within a script matters: the controls are read first, then the answer is
    // typed, then the button is pressed.
    for (const Answer& a : answers) {
      auto& script = dialogs_.On("DISPLAYEDIT").Read([this](const support::DialogView& v) {
        shown_.push_back({v.Text(102), v.Text(101)});
      });
      if (a.typed) script.SetText(101, a.typed);
      script.Press(a.cancel ? IDCANCEL : IDOK);
    }
    // QueryText is not emptied here. Answers are appended to what it holds, so a test that
    // collects more than once clears it between the calls.
    CollectProgramText(text.c_str());
    return QueryText;
  }

  support::HeadlessSession session_;
  support::ScriptedDialogs dialogs_;
  std::vector<Shown> shown_;
};

TEST_F(PromptTest, PromptsAreReplacedByTheAnswers) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Answer> answers;
    std::string query;
    std::vector<std::string> questions, proposals;
  };
  // Two quotes open a prompt, "]" parts the question from the proposal, and one more quote of the
  // same kind closes it: ""Name?]Miller" asks "Name?" and offers "Miller". Without "]" the
  // proposal is empty. In a prompt, byte 5 becomes five blanks and the pair 1B 03 three. Outside a
  // prompt, 1B and the byte after it are copied as a pair, so in the blank run case the first
  // quote belongs to the pair and the one left over opens nothing.
  const std::vector<Case> cases = {
      {"question and proposal", "NAME[ \"\"Name?]Miller\"", {{nullptr}}, "NAME[ Miller",
       {"Name?"}, {"Miller"}},
      {"typed answer", "NAME[ \"\"Name?]Miller\" {AND} X", {{"Meier"}}, "NAME[ Meier {AND} X",
       {"Name?"}, {"Miller"}},
      {"no proposal", "\"\"Ort?\"", {{"Berlin"}}, "Berlin", {"Ort?"}, {""}},
      {"single quotes", "''Wer?]Meier' {OR} Schulze", {{nullptr}}, "Meier {OR} Schulze",
       {"Wer?"}, {"Meier"}},
      {"a double quote inside single quotes", "''Sag \"Hallo\"?]x'!", {{nullptr}}, "x!",
       {"Sag \"Hallo\"?"}, {"x"}},
      {"bracketed proposal loses one pair", "\"\"Feld?][[NAME[]]\"", {{nullptr}}, "[NAME[]",
       {"Feld?"}, {"[NAME[]"}},
      {"blank codes in the prompt", "\"\"Name\x05Vorname\x1B\x03?]a\x02" "b\"", {{nullptr}},
       "a  b", {"Name     Vorname   ?"}, {"a  b"}},
      {"two prompts", "\"\"A?]1\" {TO} \"\"B?]2\"", {{"10"}, {"20"}}, "10 {TO} 20",
       {"A?", "B?"}, {"1", "2"}},
      {"three double quotes reuse the last answer", "\"\"Wert?]1\" {OR} \"\"\" x", {{"5"}},
       "5 {OR} 5 x", {"Wert?"}, {"1"}},
      {"closed by a line break", "\"\"Frage?]v\x1CNAME[", {{nullptr}}, "v\x1CNAME[",
       {"Frage?"}, {"v"}},
      {"closed by the end of the text", "X \"\"Frage?]v", {{nullptr}}, "X v", {"Frage?"}, {"v"}},
      {"byte 1 ends the text", "A \"\"F?]v\" B\x01 C", {{nullptr}}, "A v B", {"F?"}, {"v"}},
      {"blank runs are copied whole", std::string("A\x1B\"\"B"), {}, "A\x1B\"\"B", {}, {}},
      {"a lone quote is text", "\"Meier\" ist", {}, "\"Meier\" ist", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueryText[0] = 0;
    // ProgramAnswer is not reset between the cases. The case with three quotes does not depend on
    // that, since it gets its "5" from a prompt of its own first.
    shown_.clear();
    dialogs_.Clear();
    EXPECT_EQ(Collect(c.text, c.answers), c.query);
    // This must be an ASSERT, because the loop below indexes the expected questions and proposals
    // by the number of dialogs shown.
    ASSERT_EQ(shown_.size(), c.questions.size());
    for (std::size_t i = 0; i < shown_.size(); ++i) {
      EXPECT_EQ(shown_[i].question, c.questions[i]);
      EXPECT_EQ(shown_[i].proposal, c.proposals[i]);
    }
    EXPECT_EQ(ProgramPromptError, 0);
  }
}

// Cancel appends nothing, sets the error state and leaves the proposal as
// the last answer; the text after the prompt is still copied.
TEST_F(PromptTest, CancelSetsTheErrorState) {
  // The two blanks in the result are the one before the prompt and the one behind it. The typed
  // "getippt" is dropped, although it stood in the edit field when Cancel was pressed.
  EXPECT_EQ(Collect("A \"\"Frage?]vorschlag\" B", {{"getippt", true}}), "A  B");
  EXPECT_EQ(ProgramPromptError, 1);
  EXPECT_STREQ(ProgramAnswer, "vorschlag");
  ASSERT_EQ(dialogs_.Opened().size(), 1u);
  EXPECT_EQ(dialogs_.Opened()[0].result, 0);

  QueryText[0] = 0;
  // No answer is scripted because three quotes open no dialog; they copy ProgramAnswer, which
  // Cancel left at the proposal.
  EXPECT_EQ(Collect("\"\"\"", {}), "vorschlag") << "a reuse after Cancel gives the proposal";
}

TEST_F(PromptTest, PromptProgramValueReturnsThePlaceBehindThePrompt) {
  const std::string text = "\"\"Q?]a\"rest";
  dialogs_.On("DISPLAYEDIT").Press(IDOK);
  // The call starts on the second opening quote, at index 1. The closing quote is at index 6, so
  // the scan goes on at index 7, the "r" of "rest".
  LPCSTR after = PromptProgramValue(text.c_str() + 1);
  EXPECT_EQ(after, text.c_str() + 7);
  EXPECT_STREQ(QueryText, "a");

  const std::string open = "\"\"Q?]b\x1Cnext";
  dialogs_.On("DISPLAYEDIT").Press(IDOK);
  after = PromptProgramValue(open.c_str() + 1);
  EXPECT_EQ(*after, '\x1C') << "a prompt closed by a line break leaves the scan on it";
  // The result is "ab" and not "b" because the second answer is appended to the "a" of the first
  // call.
  EXPECT_STREQ(QueryText, "ab");
}

// While a template is collected, an answer with a blank that stands inside
// other text (or inside a brace command) goes into square brackets.
TEST_F(PromptTest, FieldRuleWhileATemplateIsCollected) {
  struct Case {
    const char* name;
    bool collecting;
    std::string text;
    const char* answer;
    const char* query;
  };
  // Line breaks (1C) do not count as surrounding text, so an answer between two of them stays
  // bare, but inside braces it is bracketed all the same. An answer that already starts with a
  // bracket gets no second pair.
  const Case cases[] = {
      {"between two words", true, "Stadt \"\"Ort?\" Land", "New York", "Stadt [New York] Land"},
      {"after text only", true, "Stadt \"\"Ort?\"", "New York", "Stadt [New York]"},
      {"before text only", true, "\"\"Ort?\"Land", "New York", "[New York]Land"},
      {"alone", true, "\"\"Ort?\"", "New York", "New York"},
      {"between line breaks", true, "\x1C\"\"Ort?\"\x1C", "New York", "\x1CNew York\x1C"},
      {"inside a brace command", true, "{\x1C\"\"Feld?\"\x1C}", "VOR NAME[",
       "{\x1C[VOR NAME[]\x1C}"},
      {"without a blank", true, "Stadt \"\"Ort?\" Land", "Berlin", "Stadt Berlin Land"},
      {"already bracketed", true, "Stadt \"\"Ort?\" Land", "[New York]", "Stadt [New York] Land"},
      {"not collecting", false, "Stadt \"\"Ort?\" Land", "New York", "Stadt New York Land"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueryText[0] = 0;
    TemplateCollecting = c.collecting;
    EXPECT_EQ(Collect(c.text, {{c.answer}}), c.query);
  }
}

// Answers are cut at QueryText's area, and a typed answer at 255
// characters.
TEST_F(PromptTest, AnswersAreBoundedByQueryTextsArea) {
  const std::size_t capacity = QueryTextCapacity();
  ASSERT_EQ(capacity, kQueryTextDefaultCapacity);
  std::string start(100, 'a');
  std::string typed(300, 'x');
  std::string query = Collect(start + " \"\"Lang?\" Ende", {{typed.c_str()}});
  EXPECT_EQ(query.size(), capacity);
  // The 100 letters and the blank take 101 places and the answer fills the rest, so " Ende" finds
  // no room. With a capacity of 180, 79 of the typed letters arrive.
  EXPECT_EQ(query, start + " " + std::string(capacity - 101, 'x'));
  EXPECT_EQ(std::string(ProgramAnswer).size(), kProgramAnswerSize - 1);
  // The terminator stands at index `capacity`, so the area needs one byte more than its capacity.
  EXPECT_EQ(QueryText[capacity], 0);
}

}  // namespace
