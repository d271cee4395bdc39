// The scripted message boxes of the test harness.
#include "support/message_boxes.h"

#include <gtest/gtest.h>

namespace support {

ScriptedMessageBoxes::ScriptedMessageBoxes() {
  // Records and a responder left by earlier code are dropped before scripting starts, so Boxes()
  // begins empty.
  platform::testing::ClearMessageBoxRecords();
  platform::testing::SetMessageBoxResponder(nullptr);
  platform::testing::SetMessageBoxScripting(true);
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
  platform::testing::SetMessageBoxScripting(false);
  // The responder may refer to locals of the test, which can be gone once this object is, so it
  // must not stay installed.
  platform::testing::SetMessageBoxResponder(nullptr);
  platform::testing::ClearMessageBoxRecords();
}

ScriptedMessageBoxes& ScriptedMessageBoxes::Answer(int id) {
  platform::testing::PushMessageBoxAnswer(id);
  return *this;
}

ScriptedMessageBoxes& ScriptedMessageBoxes::Answer(std::initializer_list<int> ids) {
  for (int id : ids) Answer(id);
  return *this;
}

void ScriptedMessageBoxes::RespondWith(std::function<int(const MessageBoxRecord&)> responder) {
  platform::testing::SetMessageBoxResponder(std::move(responder));
}

const std::vector<MessageBoxRecord>& ScriptedMessageBoxes::Boxes() const {
  return platform::testing::MessageBoxRecords();
}

const MessageBoxRecord& ScriptedMessageBoxes::Last() const {
  // ADD_FAILURE does not leave the function, so a record must still be returned; being static, it
  // outlives the call.
  static const MessageBoxRecord kNone{};
  if (Boxes().empty()) {
    ADD_FAILURE() << "no message box was shown";
    return kNone;
  }
  return Boxes().back();
}

// Also true when no box was shown at all, so a test that expects one should check Count() too.
bool ScriptedMessageBoxes::AllAnswered() const {
  for (const MessageBoxRecord& box : Boxes())
    if (!box.answered) return false;
  return true;
}

const std::vector<UINT>& ScriptedMessageBoxes::Beeps() const {
  return platform::testing::Beeps();
}

void ScriptedMessageBoxes::Clear() {
  platform::testing::ClearMessageBoxRecords();
}

}  // namespace support
