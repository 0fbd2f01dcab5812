// The yes/no prompt: a message window with one question, answered only by a
// key of the yes or the no key set (the cancel keys do not leave it). Making a
// prompt adds plain Y and N to those sets.
//
//   toolkit::YesNoPrompt prompt(tk);
//   prompt.set_question("セーブしていいですか");
//   if (prompt.ask()) save();
#pragma once

#include <string_view>

#include "toolkit/message_window.h"

namespace toolkit {

class YesNoPrompt : public MessageWindow {
 public:
  explicit YesNoPrompt(Toolkit& toolkit);

  // Adds the line " " + text + " (y/n) ".
  void set_question(std::string_view text);
  // True for yes, false for no; the prompt is closed on return.
  bool ask();
};

}  // namespace toolkit
