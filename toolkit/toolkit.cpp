// Console start-up and shut-down, the key reader and the two system lines.
#include "toolkit/toolkit.h"

#include "store/format.h"
#include "store/sjis.h"
#include "toolkit/double_byte.h"

namespace toolkit {

bool repaint_status = false;

namespace {

// The codes the six editing keys deliver while a text field exists, in
// definition order (INS, DEL, UP, LEFT, RIGHT, DOWN).
constexpr std::uint8_t field_codes[6] = {0x16, 0x07, 0x1E, 0x1D, 0x1C, 0x1F};

// Columns of the ten function-key boxes on the shift-state line.
constexpr int function_key_columns[10] = {5, 12, 19, 26, 33, 43, 50, 57, 64, 71};

// Column 54, so a 26-column text ends at column 79.
constexpr int status_column = 80 - 26;

// The shift-state marker for SHIFT = 1, CTRL = 2, GRPH = 4 added up.
constexpr const char* shift_markers[8] = {"   ", "+S ", "+ C", "+SC", "   ", "   ", "   ", "   "};

}  // namespace

Toolkit::Toolkit(platform::Console& console, Clock clock)
    : console_(console), clock_(std::move(clock)) {
  // Calling an empty std::function throws, so the host's clock takes its place.
  if (!clock_) clock_ = [] { return std::time(nullptr); };
}

Toolkit::~Toolkit() = default;

// The getters call this on demand, and the flag makes later calls return at once. start_up() calls
// it before clearing the screen, so the start cursor is read before the toolkit moves it.
void Toolkit::take_screen_metrics() {
  if (metrics_taken_) return;
  metrics_taken_ = true;
  platform::Screen& screen = console_.screen();
  start_column_ = screen.screen_cursor_column();
  start_row_ = screen.screen_cursor_row();
  // The PC-9801 reports its last text line with the function-key line hidden.
  const bool function_key_line = console_.function_key_line_shown();
  // Hidden only while the rows are counted, then set back as found. A count of 25 gives 24 work
  // rows.
  console_.set_function_key_line(false);
  work_rows_ = screen.rows() - 1;
  console_.set_function_key_line(function_key_line);
}

int Toolkit::work_rows() {
  take_screen_metrics();
  return work_rows_;
}

int Toolkit::start_column() {
  take_screen_metrics();
  return start_column_;
}

int Toolkit::start_row() {
  take_screen_metrics();
  return start_row_;
}

void Toolkit::start_up(const KeySetLists& lists) {
  take_screen_metrics();
  platform::Screen& screen = console_.screen();
  console_.set_function_key_line(false);
  // Standard input and the disk-error handler need nothing here: the terminal
  // backend reads the controlling terminal, and the platform's file layer
  // sets the drive-not-ready flag itself.
  screen.select_region(1, 1, platform::Screen::columns, work_rows_ + 1);
  screen.clear_region();
  screen.set_cursor_shape(platform::CursorShape::hidden);
  screen.set_row_advance(false);
  // Both hooks capture this, which stays valid because a toolkit can be neither copied nor moved.
  // They replace any hook set before start_up(), so a program's own hooks must be set afterwards.
  before_read_ = [this] { request_status_repaint(); };
  idle_ = [this] { paint_idle_lines(); };
  repaint_status = false;
  last_key = 0;

  const std::pair<KeySet*, const std::string*> sets[] = {
      {&keys_.select, &lists.select},
      {&keys_.up, &lists.up},
      {&keys_.down, &lists.down},
      {&keys_.page_back, &lists.page_back},
      {&keys_.page_forward, &lists.page_forward},
      {&keys_.top, &lists.top},
      {&keys_.bottom, &lists.bottom},
      {&keys_.cancel, &lists.cancel},
      {&keys_.yes, &lists.yes},
      {&keys_.no, &lists.no},
  };
  for (const auto& [set, names] : sets) {
    // Emptied first, so a second start_up() replaces the names instead of adding to them.
    set->clear();
    set->add_names(*names);
  }
}

void Toolkit::shut_down() {
  platform::Screen& screen = console_.screen();
  screen.set_cursor_shape(platform::CursorShape::normal);
  console_.set_function_key_line(true);
  screen.select_region(1, 1, platform::Screen::columns, work_rows() + 1);
  screen.clear_region();
  // No key wait follows to bring the cleared screen out, so it is presented here.
  console_.present();
}

void Toolkit::print_over_screen(std::string_view sjis) {
  platform::Screen& screen = console_.screen();
  const platform::Rectangle region = screen.region();
  const int column = screen.cursor_column();
  const int row = screen.cursor_row();
  const std::uint16_t attribute = screen.attribute();

  const std::string text = store::drawable(sjis);
  constexpr int columns = platform::Screen::columns;
  // At column 75 a text of 6 bytes ends at 75 + 6 - 1 = 80 and still fits; 7 bytes would end at
  // 81, so the text starts again at column 1.
  if (print_column_ + static_cast<int>(text.size()) - 1 > columns) print_column_ = 1;
  // A text longer than the whole row is still too wide after the restart and is cut here.
  const std::string_view shown = fit_to_width(text, columns - print_column_ + 1);
  const int r = work_rows();
  screen.select_region(1, r, columns, r);
  screen.set_attribute(colour::white);
  screen.place_cursor(print_column_, 1);
  screen.write(shown);
  // Reaches 81 after a full row; the next text that is not empty then starts again at column 1.
  print_column_ += static_cast<int>(shown.size());

  // The region goes back before the cursor, because place_cursor() counts from the region's
  // corner.
  screen.select_region(region.left, region.top, region.right, region.bottom);
  screen.place_cursor(column, row);
  screen.set_attribute(attribute);
  console_.present();
}

// The before-read hook runs once per key, the idle hook before every wait. Either may be empty and
// is then skipped.
KeyCode Toolkit::read_key() {
  if (before_read_) before_read_();
  std::optional<std::uint8_t> number;
  do {
    // Runs before the first wait too, so a repaint requested by the before-read hook is painted
    // even when a key is already waiting.
    if (idle_) idle_();
    number = console_.read_key(poll_interval_ms_);
  } while (!number);
  // CAPS and KANA are masked off; SHIFT, GRPH and CTRL stay.
  const std::uint8_t shift_bits = console_.shift_state() & 0xF9;
  last_key = key_code(fold_key_number(*number), shift_bits);
  return last_key;
}

// Leaves the whole screen selected and the last part's attribute set, so later drawing must choose
// its own region and attribute.
void Toolkit::draw_title_line(std::string_view title, std::string_view label,
                              std::string_view version, std::string_view notice,
                              std::uint16_t notice_attribute) {
  platform::Screen& screen = console_.screen();
  screen.select_region(1, 1, platform::Screen::columns, work_rows() + 1);
  screen.place_cursor(1, 1);
  const std::pair<std::uint16_t, std::string_view> parts[] = {
      {colour::white, title},
      {colour::yellow, label},
      {colour::white, version},
      {notice_attribute, notice},
  };
  for (const auto& [attribute, text] : parts) {
    screen.set_attribute(attribute);
    screen.write(text);
    screen.write(" ");
  }
}

void Toolkit::paint_status() {
  platform::Screen& screen = console_.screen();
  screen.select_region(1, 1, platform::Screen::columns, work_rows() + 1);
  screen.place_cursor(status_column, 1);
  screen.set_attribute(colour::white);
  // Prints the time stored by the last idle pass instead of asking the clock again.
  screen.write(store::format("[%6ld][%s]", console_.free_memory_kib(),
                             time_sampled_.format(store::TimeFormat::date_time)));
}

// Each pass leaves the whole screen selected, the cursor hidden and moved, and the attribute
// changed. It runs inside read_key(), so code that draws after a key must select its region and
// attribute again.
void Toolkit::paint_idle_lines() {
  const store::TimeValue now(static_cast<std::uint32_t>(clock_()));
  time_sampled_ = now;
  // A new second requests a repaint; with the default wait of 250 ms the clock is checked about
  // four times a second while no key comes.
  if (now.seconds() != time_shown_.seconds()) {
    time_shown_ = now;
    repaint_status = true;
  }
  platform::Screen& screen = console_.screen();
  screen.set_cursor_shape(platform::CursorShape::hidden);

  const std::uint8_t shift_bits = console_.shift_state();
  // SHIFT with CTRL gives 1 + 2 = 3, the marker +SC. With GRPH down the sum is 4 or more, and
  // those markers are blank.
  const int count = ((shift_bits & shift_bit) ? 1 : 0) + ((shift_bits & ctrl_bit) ? 2 : 0) +
                    ((shift_bits & grph_bit) ? 4 : 0);
  const int bottom = work_rows() + 1;
  screen.select_region(1, 1, platform::Screen::columns, bottom);
  screen.place_cursor(1, bottom);
  screen.set_attribute(colour::grey);
  screen.write(shift_markers[count]);
  screen.set_attribute(colour::grey_reversed);
  // Each box is six blanks in reverse, so boxes 7 columns apart keep one column between them; the
  // step from 33 to 43 splits the row into two groups of five.
  for (int column : function_key_columns) {
    screen.place_cursor(column, bottom);
    screen.write("      ");
  }
  if (repaint_status) {
    repaint_status = false;
    paint_status();
  }
}

void Toolkit::text_field_created() {
  // Only the step from no field to one saves the definitions. Saving again for a second field
  // would store the field codes as if they were the originals.
  if (text_fields_++ > 0) return;
  for (int i = 0; i < 6; ++i) {
    saved_definitions_[i] = console_.key_definition(platform::definition::ins + i);
    // The definition numbers run on from ins in the order of field_codes, so that table's order
    // must not change.
    console_.set_key_definition(platform::definition::ins + i, {field_codes[i]});
  }
}

void Toolkit::text_field_destroyed() {
  // A call with no field counted does nothing, and while other fields remain their codes stay in
  // force.
  if (text_fields_ <= 0 || --text_fields_ > 0) return;
  for (int i = 0; i < 6; ++i)
    console_.set_key_definition(platform::definition::ins + i, saved_definitions_[i]);
}

}  // namespace toolkit
