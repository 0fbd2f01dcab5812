#include "tools/kzgen/generator.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "store/format.h"
#include "store/path_join.h"
#include "tools/kzgen/home.h"
#include "tools/kzgen/texts.h"

namespace kzgen {

namespace fs = std::filesystem;

namespace {

// 1995-01-01 00:00 UTC; the seed moves the home's first day within two years.
constexpr std::uint32_t kEarliestTime = 788918400;
constexpr std::uint32_t kDaySeconds = 86400;

// Maps drive A: to the new drive root while the home is written and puts the
// previous mapping back afterwards.
class DriveAMapping {
 public:
  // The old value is copied before setenv, which may invalidate getenv's pointer. A variable that
  // was not set leaves old_ empty and is unset again, not set to an empty string.
  explicit DriveAMapping(const std::string& root) {
    if (const char* value = std::getenv(kVariable)) old_ = value;
    setenv(kVariable, root.c_str(), 1);
  }
  ~DriveAMapping() {
    if (old_)
      setenv(kVariable, old_->c_str(), 1);
    else
      unsetenv(kVariable);
  }
  DriveAMapping(const DriveAMapping&) = delete;
  DriveAMapping& operator=(const DriveAMapping&) = delete;

 private:
  static constexpr const char* kVariable = "KZ_DRIVE_A";
  std::optional<std::string> old_;
};

std::string prepare_drive_root(const std::string& output_directory) {
  std::error_code error;
  fs::path root = fs::absolute(fs::path(output_directory) / "A", error);
  if (error) throw GenerationError("cannot find " + output_directory + ": " + error.message());
  if (fs::exists(root, error) && !fs::is_empty(root, error))
    throw GenerationError(root.string() + " already holds files; give a new or empty directory");
  fs::create_directories(root, error);
  if (error) throw GenerationError("cannot create " + root.string() + ": " + error.message());
  return fs::canonical(root).string();
}

}  // namespace

// Special roles appear only while a regular board remains: 3 boards give main, one_line, regular;
// 5 give main, one_line, empty, wrapped, regular; with 6, index 5 becomes the free board.
BoardRole message_board_role(int index, int board_count) {
  if (index == 0) return BoardRole::main;
  if (has_free_board(board_count) && index == board_count - 1) return BoardRole::free_board;
  if (index == 1 && board_count >= 3) return BoardRole::one_line;
  if (index == 2 && board_count >= 4) return BoardRole::empty;
  if (index == 3 && board_count >= 5) return BoardRole::wrapped;
  return BoardRole::regular;
}

BoardRole file_board_role(int index, int board_count) {
  if (index == 0) return BoardRole::main;
  if (has_free_board(board_count) && index == board_count - 1) return BoardRole::free_board;
  if (index == 2 && board_count >= 4) return BoardRole::empty;
  return BoardRole::regular;
}

bool has_free_board(int board_count) {
  return board_count >= 6;
}

// Each draw has its own stream, so a change in how many numbers one tree shape takes leaves the
// other shape and the base time as they were.
Home::Home(const Settings& settings, std::string drive_root)
    : settings(settings),
      drive_root(std::move(drive_root)),
      base_time(kEarliestTime +
                Random::stream(settings.seed, part_configuration).below(730) * kDaySeconds) {
  Random message_shape_random = Random::stream(settings.seed, part_message_tree);
  message_shape =
      make_tree_shape(message_shape_random, settings.boards, has_free_board(settings.boards));
  Random file_shape_random = Random::stream(settings.seed, part_file_tree);
  file_shape = make_tree_shape(file_shape_random, settings.boards, has_free_board(settings.boards));
}

// Missing parents are created too, and a directory that already exists is no error.
void Home::make_directory(std::string_view relative) const {
  std::error_code error;
  fs::path path = fs::path(drive_root) / relative;
  fs::create_directories(path, error);
  if (error) throw GenerationError("cannot create " + path.string() + ": " + error.message());
}

std::string Home::home_path(std::string_view name) {
  return store::path_join(kHomeDirectory, name);
}

std::string Home::user_id(int n) const {
  const std::size_t width = store::kUserIdLength - std::min(id_header.size(), store::kUserIdLength);
  long fits = 1;
  for (std::size_t i = 0; i < width; ++i) fits *= 10;
  if (n <= 0 || n < fits || width == 0) return user_ids.id_string_of(n);
  // After the numbers: the first digit a letter (A-Z), the others base 36.
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  long rest = n - fits;
  std::string digits(width, '0');
  for (std::size_t i = width; i-- > 1;) {
    digits[i] = kDigits[rest % 36];
    rest /= 36;
  }
  digits[0] = static_cast<char>('A' + rest % 26);
  return id_header + digits;
}

// With 10 handles, 3 gives handle 3 unnumbered and 23 gives handle 3 followed by "2".
std::string Home::handle_of(int n) {
  const int size = static_cast<int>(texts::handles.size());
  std::string handle = texts::handles[static_cast<std::size_t>(n % size)];
  if (n >= size) handle += store::format("%d", n / size);
  return handle;
}

void cannot_write(std::string_view path) {
  throw GenerationError("cannot write " + std::string(path));
}

HomeSummary generate_home(const Settings& settings) {
  HomeSummary summary;
  summary.drive_root = prepare_drive_root(settings.output_directory);
  summary.home = summary.drive_root + "/BBS";
  // Declared before home, so the old mapping returns only after home is destroyed, also when a
  // writer throws.
  DriveAMapping mapping(summary.drive_root);

  Home home(settings, summary.drive_root);
  summary.message_trees = home.message_shape.trees;
  summary.file_trees = home.file_shape.trees;
  // Goes first because it creates the BBS directory that the board trees are saved into; the trees
  // in turn set the upload_confirm switches that the file boards' entries depend on.
  write_configuration(home);
  write_board_trees(home);
  write_message_boards(home, summary);
  write_file_boards(home, summary);
  write_user_file(home, summary);
  return summary;
}

}  // namespace kzgen
