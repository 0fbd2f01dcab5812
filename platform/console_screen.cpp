// The virtual text screen's writer. Every change of a cell goes through put(),
// which checks the bounds and notes the row for the renderer.
#include "platform/console_screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/sjis_bytes.h"

namespace platform {

// rows_ is set first because the other members are sized from it; it is at least 1. All rows start
// as changed so that the first render draws the whole screen.
Screen::Screen(int rows)
    : rows_(std::max(rows, 1)),
      cells_(static_cast<std::size_t>(columns * rows_), blank_cell),
      changed_(static_cast<std::size_t>(rows_), true),
      region_{1, 1, columns, rows_} {}

// Columns 70 to 90 are cut to 70 to 80. A rectangle wholly off the screen ends up with right below
// left or bottom below top, which makes the region empty.
void Screen::select_region(int left, int top, int right, int bottom) {
  region_.left = std::max(left, 1);
  region_.top = std::max(top, 1);
  region_.right = std::min(right, columns);
  region_.bottom = std::min(bottom, rows_);
  column_ = 1;
  row_ = 1;
}

void Screen::place_cursor(int column, int row) {
  if (column < 1 || column > region_.width() || row < 1 || row > region_.height()) return;
  column_ = column;
  row_ = row;
}

void Screen::put(int column, int row, Cell cell) {
  if (column < 1 || column > columns || row < 1 || row > rows_) return;
  Cell& target = at(column, row);
  // Writing the same cell again does not mark the row, so the renderer is spared unchanged rows.
  if (target == cell) return;
  target = cell;
  changed_[row - 1] = true;
}

void Screen::put_in_region(int column, int row, Cell cell) {
  if (column < 1 || column > region_.width() || row < 1 || row > region_.height()) return;
  // Both systems count from 1: with the region's left edge at 10, column 3 is screen column 12.
  put(region_.left + column - 1, region_.top + row - 1, cell);
}

void Screen::blank_region_row(int row, int from_column) {
  for (int column = from_column; column <= region_.width(); ++column)
    put_in_region(column, row, Cell::single(' ', attribute_));
}

// Copies from the top down, so each row is read before it is overwritten. With the region's top at
// 5, row 1 is filled from screen row 6.
void Screen::scroll_region_up() {
  for (int row = 1; row < region_.height(); ++row)
    for (int column = 1; column <= region_.width(); ++column)
      put_in_region(column, row, cell(region_.left + column - 1, region_.top + row));
  blank_region_row(region_.height(), 1);
}

// The column stays as it is; only CR returns it to 1.
void Screen::line_feed() {
  if (row_ < region_.height())
    ++row_;
  else
    scroll_region_up();
}

// A character about to be written past the right edge starts the next row.
void Screen::wrap_if_past_edge() {
  if (column_ <= region_.width()) return;
  column_ = 1;
  line_feed();
}

// With row advance off the cursor stays one past the edge, and the next character makes the move
// in write.
void Screen::after_character() {
  if (column_ > region_.width() && row_advance_) wrap_if_past_edge();
}

void Screen::write(std::string_view text) {
  if (region_.empty()) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '\r':
        column_ = 1;
        continue;
      case '\n':
        line_feed();
        continue;
      case '\b':
        if (column_ > 1) --column_;
        continue;
      case '\a':
        continue;
      default:
        break;
    }
    // A lead byte without a valid trail byte after it falls through to the single-byte branch and
    // takes one cell.
    if (is_lead_byte(text[i]) && i + 1 < text.size() && is_trail_byte(text[i + 1])) {
      const auto code =
          static_cast<std::uint16_t>(byte << 8 | static_cast<unsigned char>(text[i + 1]));
      ++i;
      // In a region 80 wide, a character at column 80 needs column 81 too. The column is set past
      // the edge to force the wrap, and the cell at column 80 keeps its content.
      if (column_ + 1 > region_.width()) {
        column_ = region_.width() + 1;
        wrap_if_past_edge();
      }
      if (region_.width() < 2) continue;  // no room for it anywhere in the region
      put_in_region(column_, row_, Cell{code, attribute_});
      // Bytes 82h A0h give 82A0h in the left cell and 02A0h in the right one.
      put_in_region(column_ + 1, row_, Cell{static_cast<std::uint16_t>(code & 0x7FFF), attribute_});
      column_ += 2;
    } else {
      // Carries out a move to the next row that is still pending from the last column.
      wrap_if_past_edge();
      put_in_region(column_, row_, Cell::single(byte, attribute_));
      ++column_;
    }
    after_character();
  }
}

void Screen::write_format(const char* pattern, ...) {
  char buffer[1024];
  va_list arguments;
  va_start(arguments, pattern);
  const int length = std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
  va_end(arguments);
  // vsnprintf returns the length the full text would have, so it is cut to the 1023 bytes the
  // buffer holds. A negative result, an error, writes nothing.
  if (length > 0) write(std::string_view(buffer, std::min<std::size_t>(length, sizeof buffer - 1)));
}

void Screen::clear_region() {
  for (int row = 1; row <= region_.height(); ++row) blank_region_row(row, 1);
  column_ = 1;
  row_ = 1;
}

void Screen::clear_to_end_of_row() {
  // When the cursor waits one past the edge, this blanks nothing.
  blank_region_row(row_, column_);
}

void Screen::insert_row() {
  if (region_.empty()) return;
  // Copies from the bottom up, so that each row is read before it is overwritten. With the
  // region's top at 5, row 3 is filled from screen row 6, which is region row 2.
  for (int row = region_.height(); row > row_; --row)
    for (int column = 1; column <= region_.width(); ++column)
      put_in_region(column, row, cell(region_.left + column - 1, region_.top + row - 2));
  blank_region_row(row_, 1);
}

std::vector<Cell> Screen::read_cells(const Rectangle& area) const {
  std::vector<Cell> cells;
  cells.reserve(static_cast<std::size_t>(area.width() * area.height()));
  for (int row = area.top; row <= area.bottom; ++row)
    for (int column = area.left; column <= area.right; ++column) cells.push_back(cell(column, row));
  return cells;
}

void Screen::write_cells(const Rectangle& area, std::span<const Cell> cells) {
  std::size_t index = 0;
  for (int row = area.top; row <= area.bottom; ++row)
    for (int column = area.left; column <= area.right; ++column) {
      // Too few cells end the copy and leave the rest of the rectangle as it was.
      if (index >= cells.size()) return;
      // The index also advances for cells off the screen, so a clipped rectangle keeps its
      // remaining cells in their places.
      put(column, row, cells[index++]);
    }
}

Cell Screen::cell(int column, int row) const {
  if (column < 1 || column > columns || row < 1 || row > rows_) return blank_cell;
  return cells_[(row - 1) * columns + (column - 1)];
}

std::string Screen::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    const Cell here = cell(column, row);
    if (here.is_left_half()) {
      const Cell next = cell(column + 1, row);
      // The halves belong together only if their codes agree once bit 15 is set: 82A0h matches
      // 02A0h. If one half was overwritten, the other shows as a blank.
      if (column < columns && next.is_right_half() &&
          next.double_byte_code() == here.double_byte_code()) {
        text += static_cast<char>(here.character >> 8);
        text += static_cast<char>(here.character & 0xFF);
        // The right half's byte is already written, so its cell is skipped.
        ++column;
        continue;
      }
      text += ' ';
      continue;
    }
    if (here.is_right_half()) {
      text += ' ';
      continue;
    }
    const auto byte = static_cast<unsigned char>(here.character);
    // Only values up to FFh get here, so a frame cell cannot be confused with half of a
    // double-byte character.
    switch (byte) {
      case frame_horizontal:
        text += '-';
        break;
      case frame_vertical:
        text += '|';
        break;
      case frame_top_left:
      case frame_top_right:
      case frame_bottom_left:
      case frame_bottom_right:
        text += '+';
        break;
      default:
        text += is_printable_single_byte(byte) ? static_cast<char>(byte) : ' ';
    }
  }
  return text;
}

bool Screen::row_changed(int row) const {
  // The range check comes first because changed_ is indexed without one.
  return row >= 1 && row <= rows_ && changed_[row - 1];
}

void Screen::mark_all_changed() {
  std::fill(changed_.begin(), changed_.end(), true);
}

void Screen::clear_changes() {
  std::fill(changed_.begin(), changed_.end(), false);
}

}  // namespace platform
