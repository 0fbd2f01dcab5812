// The keyword table of the system definition: every key, in table order, with
// the parser and the field that its value goes to.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "defcv/definition_reader.h"
#include "store/system_record.h"

namespace defcv {

struct SystemKeyword {
  std::string name;
  // Parses the reader's value token and stores it; empty for END.
  std::function<void(DefinitionReader&, store::SystemImage&)> store;
};

const std::vector<SystemKeyword>& system_keywords();
// The first keyword equal to `key` ignoring ASCII case, or null.
const SystemKeyword* find_system_keyword(std::string_view key);

}  // namespace defcv
