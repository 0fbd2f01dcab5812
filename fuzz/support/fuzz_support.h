// What every fuzz target shares: the entry point macro, the scratch drive tree
// the targets work in, the check that nothing outside the files an operation
// owns was touched, and the splitting of one input into several files.
//
// A target is a function from bytes to nothing that feeds the bytes to the
// real code in-process:
//
//   KZ_FUZZ_TARGET(system_record) {
//     auto& ws = kz_fuzz::Workspace::enter();
//     ws.write("a/BBS/KZ.BIN", kz_fuzz::as_text(data, size));
//     ...
//   }
//
// In the fuzz build (KZ_FUZZ_ENTRY defined) the macro also defines libFuzzer's
// entry point; elsewhere the targets only register themselves, so that the
// robustness tests can replay the seeds and the kept regression inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kz_fuzz {

using TargetFunction = void (*)(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;
  TargetFunction function;
};

// Every target linked into this program, in no particular order.
std::vector<Target>& targets();

struct Registrar {
  Registrar(const char* name, TargetFunction function);
};

// Ends the run loudly (libFuzzer keeps the input) when an expectation fails.
[[noreturn]] void fail(const char* file, int line, const char* what);
// Named in the message of a failed expectation (the replay sets it).
void set_current_input(std::string name);

#define KZ_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::kz_fuzz::fail(__FILE__, __LINE__, #condition))

#ifdef KZ_FUZZ_ENTRY
#define KZ_FUZZ_ENTRY_POINT(name)                                                     \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    kz_fuzz::name(data, size);                                                        \
    return 0;                                                                         \
  }
#else
#define KZ_FUZZ_ENTRY_POINT(name)
#endif

#define KZ_FUZZ_TARGET(name)                             \
  namespace kz_fuzz {                                    \
  void name(const std::uint8_t* data, std::size_t size); \
  static const Registrar name##_registrar(#name, &name); \
  }                                                      \
  KZ_FUZZ_ENTRY_POINT(name)                              \
  void kz_fuzz::name([[maybe_unused]] const std::uint8_t* data, [[maybe_unused]] std::size_t size)

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits an input made of several files: the parts between the separators.
// Seeds are the files joined with it. Always returns at least `count` parts
// (missing ones empty); anything after the last expected part stays in it.
inline constexpr std::string_view kFileSeparator = "#KZFILE#";
std::vector<std::string_view> split_files(std::string_view input, std::size_t count);

// Everything below the scratch root, path relative to it -> content.
using Snapshot = std::map<std::string, std::string>;

// The scratch tree, laid anew for every input:
//
//   <root>/a/            drive A: (KZ_DRIVE_A)
//   <root>/a/BBS/        the home directory (KZ_HOME) and the current directory
//   <root>/a/MESS/       message board directories go below
//   <root>/a/FILE/       file board directories go below
//   <root>/a/KEEP.TXT    a file no operation owns
//   <root>/outside.txt   a file beside drive A:
//
// Drive B: is unmapped and C: is mapped to a missing directory (both without
// medium); D: and later do not exist.
class Workspace {
 public:
  // Lays the tree anew, points the environment at it and enters the home.
  static Workspace& enter();

  const std::string& root() const { return root_; }
  std::string host_path(std::string_view relative) const;
  void write(std::string_view relative, std::string_view bytes) const;
  void make_directory(std::string_view relative) const;
  std::string read(std::string_view relative) const;  // "" when missing
  bool exists(std::string_view relative) const;

  Snapshot snapshot() const;
  // The paths that differ between `before` and now and lie below none of the
  // `owned` prefixes (relative paths; a prefix ending in '/' names a
  // directory, otherwise a single file).
  std::vector<std::string> changes_outside(const Snapshot& before,
                                           const std::vector<std::string>& owned) const;
  // Fails unless every difference between `before` and now lies below one of
  // the `owned` prefixes (relative paths; a prefix ending in '/' names a
  // directory, otherwise a single file).
  void expect_changes_only_in(const Snapshot& before, const std::vector<std::string>& owned) const;

 private:
  Workspace();
  void lay_out() const;
  std::string root_;
};

// Takes what a run prints and drops it; fails when one input makes the code
// print without end (the count starts again with every Workspace::enter).
void print_sink(std::string_view text);

}  // namespace kz_fuzz
