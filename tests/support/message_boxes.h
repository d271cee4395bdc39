// Message boxes in the system's tests: while a ScriptedMessageBoxes is
// alive, every MessageBox is recorded (owner, caption, text, style, the
// beep before it) and answered from the script, in order, without showing
// anything. A box with no answer left gets the answer Esc would give (or
// its default button when Esc cannot close it) and is marked unanswered.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "windows.h"

namespace support {

using MessageBoxRecord = platform::testing::MessageBoxRecord;

class ScriptedMessageBoxes {
 public:
  ScriptedMessageBoxes();
  ~ScriptedMessageBoxes();
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  // Queues answers (IDOK, IDYES, ...) for the next boxes.
  ScriptedMessageBoxes& Answer(int id);
  ScriptedMessageBoxes& Answer(std::initializer_list<int> ids);
  // Decides each box by a function; returning 0 falls back on the script.
  void RespondWith(std::function<int(const MessageBoxRecord&)> responder);

  const std::vector<MessageBoxRecord>& Boxes() const;
  std::size_t Count() const { return Boxes().size(); }
  // The last box; fails the test when there was none.
  const MessageBoxRecord& Last() const;
  bool AllAnswered() const;
  const std::vector<UINT>& Beeps() const;
  // Forgets the boxes, beeps and unused answers seen so far.
  void Clear();
};

}  // namespace support
