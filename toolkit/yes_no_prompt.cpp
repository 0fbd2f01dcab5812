/*
 * Puts its two keys into the toolkit's key sets, then reads keys until one matches; yes is tested
 * first, so a key in both sets counts as yes.
 */
#include "toolkit/yes_no_prompt.h"

#include <string>

namespace toolkit {

YesNoPrompt::YesNoPrompt(Toolkit& toolkit) : MessageWindow(toolkit) {
  toolkit.keys().yes.add_code(key_code(0x15));  // Y
  toolkit.keys().no.add_code(key_code(0x2E));   // N
}

void YesNoPrompt::set_question(std::string_view text) {
  add_line(std::string(text) + " (y/n)");
}

bool YesNoPrompt::ask() {
  show_centred();
  for (;;) {
    toolkit().read_key();
    if (toolkit().keys().yes.matches()) {
      close();
      return true;
    }
    if (toolkit().keys().no.matches()) {
      close();
      return false;
    }
  }
}

}  // namespace toolkit
