// The scratch drive tree and the checks of fuzz_support.h. This is test code:
// it lays out and inspects the tree with the host's own file functions, while
// the code under test reaches it only through the platform layer.
#include "fuzz/support/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kz_fuzz {

namespace fs = std::filesystem;

namespace {

// Adds up over everything one input makes the code print, not over a single run:
// convert_definition can call the converter five times between two calls of Workspace::enter.
std::size_t printed_bytes = 0;
// Far more than any conversion prints for the largest input the targets take.
constexpr std::size_t kPrintLimit = 64u << 20;

// A file that can't be opened gives "", the same as an empty one, so a caller that has to tell
// them apart asks Workspace::exists.
std::string read_host_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// With "a/BBS/" as the prefix, "a/BBS/KZ.BIN" is owned and so is the directory's own snapshot key
// "a/BBS/", but "a/BBS2/X" is not. Without the final slash only the exact path matches.
bool owned_by(const std::string& path, const std::vector<std::string>& owned) {
  for (const std::string& prefix : owned) {
    if (!prefix.empty() && prefix.back() == '/') {
      if (path.compare(0, prefix.size(), prefix) == 0) return true;
    } else if (path == prefix) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The list is built on the first call because registrars run during static initialization, where a
// plain global in this file might not be constructed yet.
std::vector<Target>& targets() {
  static std::vector<Target> all;
  return all;
}

Registrar::Registrar(const char* name, TargetFunction function) {
  targets().push_back({name, function});
}

static std::string& current_input() {
  static std::string name;
  return name;
}

void set_current_input(std::string name) {
  current_input() = std::move(name);
}

// abort skips the atexit handlers, so the scratch tree stays on disk after a failed expectation.
void fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: expectation failed: %s\n", file, line, what);
  if (!current_input().empty()) std::fprintf(stderr, "input: %s\n", current_input().c_str());
  std::fflush(stderr);
  std::abort();
}

// The parts are views into the input, which must outlive them. With a count of 2,
// "x#KZFILE#y#KZFILE#z" gives "x" and "y#KZFILE#z"; a count of 0 still gives one part.
std::vector<std::string_view> split_files(std::string_view input, std::size_t count) {
  std::vector<std::string_view> parts;
  // One place is kept for the remainder pushed after the loop. Adding on the left avoids the
  // wrap-around that count - 1 would have at 0.
  while (parts.size() + 1 < count) {
    std::size_t at = input.find(kFileSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kFileSeparator.size());
  }
  parts.push_back(input);
  while (parts.size() < count) parts.emplace_back();
  return parts;
}

void print_sink(std::string_view text) {
  printed_bytes += text.size();
  KZ_FUZZ_CHECK(printed_bytes < kPrintLimit);
}

Workspace::Workspace() {
  std::string pattern = (fs::temp_directory_path() / "kzfuzz.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail(__FILE__, __LINE__, "mkdtemp");
  // The directory has to exist before canonical can resolve it; root_ then holds an absolute path
  // free of symbolic links.
  root_ = fs::canonical(pattern).string();
}

Workspace& Workspace::enter() {
  // Removed when the program exits normally (libFuzzer too ends its runs with
  // exit); a crash leaves it behind beside the input that caused it.
  static Workspace* workspace = [] {
    // Static because a handler for atexit can't capture anything. It is constructed before the
    // handler is registered, so it is destroyed only after the handler has run.
    static std::string root_to_remove;
    auto* created = new Workspace();
    root_to_remove = created->root_;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(root_to_remove, ignored);
    });
    return created;
  }();
  workspace->lay_out();
  printed_bytes = 0;
  return *workspace;
}

void Workspace::lay_out() const {
  std::error_code ignored;
  // Empties the root but keeps it. From the second input on this also deletes the process's
  // current directory, which is why the chdir below must come after the directories are made
  // again.
  for (const auto& entry : fs::directory_iterator(root_, ignored)) fs::remove_all(entry, ignored);
  fs::create_directories(host_path("a/BBS"));
  fs::create_directories(host_path("a/MESS"));
  fs::create_directories(host_path("a/FILE"));
  write("a/KEEP.TXT", "not owned by any operation\r\n");
  write("outside.txt", "beside drive A:\r\n");

  // Drive mappings inherited from the caller's environment are cleared first; doing this after the
  // setenv calls would drop A and C again.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = std::string("KZ_DRIVE_") + letter;
    unsetenv(name.c_str());
  }
  setenv("KZ_DRIVE_A", host_path("a").c_str(), 1);
  setenv("KZ_DRIVE_C", host_path("missing").c_str(), 1);
  setenv("KZ_HOME", host_path("a/BBS").c_str(), 1);
  unsetenv("KZ_SERIAL_CLOCK");
  if (chdir(host_path("a/BBS").c_str()) != 0) fail(__FILE__, __LINE__, "chdir");
}

std::string Workspace::host_path(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

void Workspace::write(std::string_view relative, std::string_view bytes) const {
  fs::path target = host_path(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Workspace::make_directory(std::string_view relative) const {
  fs::create_directories(host_path(relative));
}

std::string Workspace::read(std::string_view relative) const {
  return read_host_file(host_path(relative));
}

bool Workspace::exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::exists(host_path(relative), ignored);
}

// Directories are keyed with a trailing slash and no content, so an empty directory shows up too,
// and a file replaced by a directory of the same name counts as a change.
Snapshot Workspace::snapshot() const {
  Snapshot files;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    std::string relative = fs::relative(it->path(), root_).string();
    if (it->is_directory(ignored))
      files[relative + "/"] = "";
    else
      files[relative] = read_host_file(it->path());
  }
  return files;
}

// The first pass finds new and altered paths, the second those that have disappeared; no path is
// reported twice.
std::vector<std::string> Workspace::changes_outside(const Snapshot& before,
                                                    const std::vector<std::string>& owned) const {
  std::vector<std::string> changed;
  Snapshot after = snapshot();
  for (const auto& [path, content] : after) {
    auto old = before.find(path);
    if ((old == before.end() || old->second != content) && !owned_by(path, owned))
      changed.push_back(path);
  }
  for (const auto& [path, content] : before)
    if (!after.contains(path) && !owned_by(path, owned)) changed.push_back(path);
  return changed;
}

void Workspace::expect_changes_only_in(const Snapshot& before,
                                       const std::vector<std::string>& owned) const {
  // The paths are printed before the check because a failing check ends the process.
  for (const std::string& path : changes_outside(before, owned))
    std::fprintf(stderr, "changed outside the owned files: %s\n", path.c_str());
  KZ_FUZZ_CHECK(changes_outside(before, owned).empty());
}

}  // namespace kz_fuzz
