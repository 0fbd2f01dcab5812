#include "support/temp_tree.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "kztest.XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so from here on pattern names the new directory.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = fs::canonical(pattern).string();
}

TempTree::~TempTree() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string TempTree::path(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

void TempTree::make_directory(std::string_view relative) const {
  fs::create_directories(path(relative));
}

void TempTree::write_file(std::string_view relative, std::string_view bytes) const {
  fs::path target = path(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempTree::read_file(std::string_view relative) const {
  return read_host_file(path(relative));
}

bool TempTree::exists(std::string_view relative) const {
  return fs::exists(path(relative));
}

std::string read_host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string read_fixture(const std::string& name) {
  return read_host_file(std::string(KZ_FIXTURES) + "/" + name);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_value_ = old != nullptr;
  // Copied before setenv or unsetenv runs, since either may invalidate the pointer from getenv.
  if (had_value_) old_value_ = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_value_)
    setenv(name_.c_str(), old_value_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedDrives::ScopedDrives(const std::vector<std::pair<char, std::string>>& drives) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string("KZ_DRIVE_") + letter;
    const char* value = nullptr;
    for (const auto& [drive, root] : drives) {
      // A letter given twice takes its last root; a letter not given keeps nullptr, which unsets
      // its variable.
      if (drive == letter) value = root.c_str();
    }
    variables_.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
  }
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& directory)
    : old_(fs::current_path().string()) {
  fs::current_path(directory);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::error_code ignored;
  fs::current_path(old_, ignored);
}

FileHolder::FileHolder(const std::string& host_path) {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(host_path.c_str(), O_RDONLY);
    (void)!write(ready[1], &fd, sizeof fd);
    pause();
    _exit(0);
  }
  int fd = -1;
  (void)!read(ready[0], &fd, sizeof fd);
  close(ready[0]);
  close(ready[1]);
}

FileHolder::~FileHolder() {
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

}  // namespace testing_support
