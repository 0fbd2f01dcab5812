/*
 * Runs setup::normalise_directory() over a table of typed entries and their stored forms: a
 * trailing backslash goes unless it is the root's, and the bare drive C: gains one.
 */
#include "setup/directory_entry.h"

#include <gtest/gtest.h>

namespace {

TEST(DirectoryEntry, KeepsDriveAndDirectoryWithoutTrailingBackslashButTheRoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\TOOLS\\", "C:\\TOOLS"},
      {"C:\\TOOLS", "C:\\TOOLS"},
      {"C:\\", "C:\\"},
      {"C:", "C:\\"},
      {"\\", "\\"},
      {"HELP", "HELP"},
      {"A:\\KZ\\DATA\\", "A:\\KZ\\DATA"},
      {"C:\\\x95\x5C", "C:\\\x95\x5C"},  // 表: its second byte is no separator
  };
  for (const auto& [entry, stored] : cases)
    EXPECT_EQ(setup::normalise_directory(entry), stored) << entry;
}

}  // namespace
