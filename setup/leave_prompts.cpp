/*
 * Asks yes/no questions and turns two of them into the three ways of leaving an editor.
 */
#include "setup/leave_prompts.h"

#include "toolkit/yes_no_prompt.h"

namespace setup {

bool ask_yes_no(toolkit::Toolkit& toolkit, std::string_view question) {
  toolkit::YesNoPrompt prompt(toolkit);
  prompt.set_question(question);
  return prompt.ask();
}

Leave ask_leave(toolkit::Toolkit& toolkit) {
  if (ask_yes_no(toolkit, "セーブしていいですか")) return Leave::save;
  // Reached only after a no to saving, so a yes here gives up the changes.
  if (ask_yes_no(toolkit, "終了していいですか")) return Leave::discard;
  return Leave::stay;
}

}  // namespace setup
