// The questions an editor asks when the operator leaves it: "セーブしていいですか",
// and after a no "終了していいですか".
#pragma once

#include <string_view>

#include "toolkit/toolkit.h"

namespace setup {

enum class Leave {
  save,     // yes to saving
  discard,  // no to saving, yes to leaving
  stay,     // no to both: back to the editor
};

Leave ask_leave(toolkit::Toolkit& toolkit);

// One yes/no question on a prompt of its own.
bool ask_yes_no(toolkit::Toolkit& toolkit, std::string_view question);

}  // namespace setup
