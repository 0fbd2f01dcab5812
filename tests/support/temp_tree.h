// A temporary directory tree for tests: created empty, removed with everything
// in it. Helpers write and read whole files by host path.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const;     // root + "/" + relative
  void make_directory(std::string_view relative) const;  // with parents
  void write_file(std::string_view relative, std::string_view bytes) const;
  std::string read_file(std::string_view relative) const;  // "" when missing
  bool exists(std::string_view relative) const;

 private:
  std::string root_;
};

// A text's bytes, for the file layer's byte spans.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Sets (or with nullptr unsets) an environment variable for the life of the
// object and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_value_;
  bool had_value_;
};

// Maps drives for the life of the object: KZ_DRIVE_<letter> is set for each
// letter given and every other KZ_DRIVE_ variable is unset, so that a test does
// not depend on the environment it runs in.
//
//   ScopedDrives drives({{'A', tree.path("a")}, {'C', tree.path("c")}});
class ScopedDrives {
 public:
  explicit ScopedDrives(const std::vector<std::pair<char, std::string>>& drives);

 private:
  std::vector<std::unique_ptr<ScopedEnv>> variables_;
};

// Another process that holds a file open (as the host in an emulator or an
// editor would) from its construction, once the file is open in it, until
// the object goes.
class FileHolder {
 public:
  explicit FileHolder(const std::string& host_path);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  int pid() const { return pid_; }

 private:
  int pid_;
};

// Changes the current directory for the life of the object.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& directory);
  ~ScopedCurrentDirectory();

 private:
  std::string old_;
};

// Reads a whole host file ("" when missing).
std::string read_host_file(const std::string& path);

// A committed test fixture of tests/fixtures, as bytes.
std::string read_fixture(const std::string& name);

}  // namespace testing_support
