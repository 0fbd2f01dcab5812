// The two board trees the setup program edits.
#pragma once

namespace setup {

enum class BoardKind { message, file };

}  // namespace setup
