// The toolkit's context: the console it draws on, the screen metrics, the key
// reader with its two hooks, the named key sets, the title line, the status
// line and the shift-state line, and the state the field editors and the drive
// chooser share for the whole run. Every window is made with a Toolkit.
//
// Screen rules: 80 columns; work rows R = the console's rows - 1; the work area
// is rows 1 to R; row R + 1 is the shift-state line; row 1 holds the title and
// the status line, which windows may cover.
//
//   platform::Console console(std::move(backend));
//   toolkit::Toolkit tk(console);
//   tk.start_up();                              // the setup program's key sets
//   tk.draw_title_line("KZ-BBS", "Setup", "Ver 1.0", "Setup");
//   toolkit::MenuWindow menu(tk, "メニュー");
//   ...
//   tk.shut_down();
#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_device.h"
#include "store/time_value.h"
#include "toolkit/key_code.h"
#include "toolkit/key_set.h"
#include "toolkit/text_history.h"

namespace toolkit {

// Set by the key reader's before-read hook and whenever the second changes
// while a key is awaited; the idle hook then repaints the status line.
extern bool repaint_status;

// The key-name texts of the named key sets. The defaults are the setup
// program's; the maintenance program passes its own.
struct KeySetLists {
  std::string select = "[RET] [SPC] ^M";
  std::string up = "[UP] ^E";
  std::string down = "[DOWN] ^X";
  std::string page_back = "[RLDN] ^R";
  std::string page_forward = "[RLUP] ^C";
  std::string top = "[F02]";
  std::string bottom = "[F03]";
  std::string cancel = "[ESC] [BS] ^H";
  std::string yes = "Y [RET] ^M";
  std::string no = "N [SPC]";
};

struct NamedKeySets {
  KeySet select, up, down, page_back, page_forward, top, bottom, cancel, yes, no;
};

// Attributes the toolkit uses.
namespace colour {
inline constexpr std::uint16_t white = 15;
inline constexpr std::uint16_t grey = 7;
inline constexpr std::uint16_t bright_cyan = 11;
inline constexpr std::uint16_t yellow = 14;
inline constexpr std::uint16_t cyan = 3;
inline constexpr std::uint16_t green = 2;
inline constexpr std::uint16_t red = 4;
inline constexpr std::uint16_t reverse = 0x200;
inline constexpr std::uint16_t grey_reversed = 0x207;
inline constexpr std::uint16_t white_reversed = 0x20F;
}  // namespace colour

class Toolkit {
 public:
  using Clock = std::function<std::time_t()>;

  // `clock` gives the time the status line shows (the host's clock unless a
  // test injects one).
  explicit Toolkit(platform::Console& console, Clock clock = {});
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;
  ~Toolkit();

  platform::Console& console() { return console_; }
  platform::Screen& screen() { return console_.screen(); }

  // Screen metrics, taken once when the first window is made (or by start_up):
  // the start cursor and R.
  void take_screen_metrics();
  int work_rows();  // R
  int start_column();
  int start_row();

  // Console start-up: whole screen cleared, cursor hidden, row advance off,
  // the key reader's hooks set, the named key sets built from `lists`.
  void start_up(const KeySetLists& lists = {});
  // Console shut-down: cursor shown, whole screen cleared.
  void shut_down();

  NamedKeySets& keys() { return keys_; }

  // What a program prints to standard output while its full screen runs (the
  // chain file's error marks): written over the screen on row R, each text
  // after the one before (a line end is a blank; a full row starts again at
  // column 1), in white, and shown at once. The region, cursor and attribute
  // of the windows stay as they were.
  void print_over_screen(std::string_view sjis);

  // Reads a key through the before-read and idle hooks, folds the function
  // keys, stores the code as the last key and returns it.
  KeyCode read_key();
  void set_before_read_hook(std::function<void()> hook) { before_read_ = std::move(hook); }
  void set_idle_hook(std::function<void()> hook) { idle_ = std::move(hook); }
  // How long one wait of the key reader blocks before the idle hook runs again.
  void set_poll_interval(int milliseconds) { poll_interval_ms_ = milliseconds; }

  // Row 1: title (15), label (14), version (15), notice (11 unless the
  // program draws its notice in another attribute), each followed by a blank,
  // from column 1.
  void draw_title_line(std::string_view title, std::string_view label, std::string_view version,
                       std::string_view notice,
                       std::uint16_t notice_attribute = colour::bright_cyan);
  // "[%6ld][%s]" at column 54 of row 1: free memory and the time last sampled.
  void paint_status();
  // The before-read hook: the status line is painted on the next idle pass.
  void request_status_repaint() { repaint_status = true; }
  // The idle hook: samples the time, paints the shift-state line with the ten
  // function-key boxes, and the status line when asked to.
  void paint_idle_lines();

  // The text history shared by all text fields.
  TextHistory& history() { return history_; }

  // Key redefinition bookkeeping of the text fields: the first field created
  // saves the six editing keys' definitions and sets the field's codes, the
  // last one destroyed sets the saved ones back.
  void text_field_created();
  void text_field_destroyed();
  int text_fields() const { return text_fields_; }

  // Drive chooser state: the last drive found by the probe (0 for A, -1 until
  // the probe has found one) and the 26 drive-letter key sets.
  int last_drive() const { return last_drive_; }
  void set_last_drive(int drive) { last_drive_ = drive; }
  std::vector<KeySet>& drive_letter_keys() { return drive_letter_keys_; }

 private:
  platform::Console& console_;
  Clock clock_;
  bool metrics_taken_ = false;
  int work_rows_ = 0;
  int start_column_ = 1, start_row_ = 1;

  int print_column_ = 1;
  std::function<void()> before_read_;
  std::function<void()> idle_;
  int poll_interval_ms_ = 250;

  store::TimeValue time_shown_;
  store::TimeValue time_sampled_;

  NamedKeySets keys_;
  TextHistory history_;
  int text_fields_ = 0;
  std::array<platform::KeyDefinition, 6> saved_definitions_{};
  int last_drive_ = -1;
  std::vector<KeySet> drive_letter_keys_;
};

}  // namespace toolkit
