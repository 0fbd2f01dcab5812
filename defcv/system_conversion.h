// Mode S: KZ.DEF (keyword lines) to KZ.BIN and back.
#pragma once

#include <string>

#include "defcv/converter.h"
#include "store/system_record.h"

namespace defcv {

// Runs the conversion in the direction of the options; returns the exit code.
int run_system_conversion(Converter& converter);

// The commented KZ.DEF text of a record, with "\n" line ends.
std::string system_definition_text(const store::SystemRecord& system);

// A text value as a definition line carries it: in double quotes when it holds
// a blank, a tab or ';' that would otherwise end the token.
std::string definition_value(std::string_view text, bool always_quoted = false);

}  // namespace defcv
