// The two board trees of the system: message boards and file boards.
#pragma once

namespace store {

enum class BoardKind { message, file };

}  // namespace store
