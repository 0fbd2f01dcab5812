// The converter's fixed texts.
#pragma once

#include <string>

namespace defcv {

std::string usage_text();
std::string banner_text();

// The two options ask for opposite directions.
inline constexpr const char* kBothDirectionsError = "Error ; -b と -t は同時に指定できません\n";
// A check lists changes to *.BIN, which a conversion to text does not write.
inline constexpr const char* kCheckToTextError = "Error ; -n と -t は同時に指定できません\n";
inline constexpr const char* kUnexpectedEnd = "ファイルが途中で終わっています。異常終了します。\n";

}  // namespace defcv
