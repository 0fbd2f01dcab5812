// The virtual PC-9801 text screen: 80 columns by R + 1 rows of cells, the
// output region, the cursor, the current attribute and the cursor shape. It is
// the one source of truth for what the screen shows; the terminal backend only
// renders it and the tests read it.
//
// Rules:
// - Screen coordinates are 1-based (column 1-80, row 1-rows). The cursor and
//   every text operation are relative to the current region.
// - A cell holds a 16-bit character and the 16-bit toolkit attribute. A single
//   byte is the character 00xxh (0x95, 0x96 and 0x9C-0x9F are the frame cells);
//   a double-byte character fills two cells: its Shift-JIS code in the left cell
//   and the same code with bit 15 cleared in the right one, so that either half
//   can be told apart and a saved rectangle gives back whole characters.
// - This class is the only writer of cells. Nothing it is asked to do writes
//   outside the screen: regions are cut to the screen, an empty region swallows
//   all output, rectangles are clipped.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Cell {
  std::uint16_t character = 0x20;
  std::uint16_t attribute = 7;

  static constexpr Cell single(unsigned char byte, std::uint16_t attribute) {
    return {byte, attribute};
  }
  bool is_left_half() const { return (character & 0x8000) != 0; }
  bool is_right_half() const { return character > 0xFF && !is_left_half(); }
  // The Shift-JIS code of a double-byte half (lead byte high).
  std::uint16_t double_byte_code() const { return character | 0x8000; }

  friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 4, "a cell buffer holds 4 bytes per cell");

// The cell of a cleared screen: a blank in grey.
inline constexpr Cell blank_cell{};

// Frame cells of the PC-9801 character set.
inline constexpr unsigned char frame_horizontal = 0x95;
inline constexpr unsigned char frame_vertical = 0x96;
inline constexpr unsigned char frame_top_left = 0x9C;
inline constexpr unsigned char frame_top_right = 0x9D;
inline constexpr unsigned char frame_bottom_left = 0x9E;
inline constexpr unsigned char frame_bottom_right = 0x9F;

// A single byte that shows as itself: ASCII 20h-7Eh and the single-byte
// katakana A1h-DFh. Other single bytes (control codes, a lead byte without its
// second byte) show as a blank, apart from the frame cells.
constexpr bool is_printable_single_byte(unsigned char byte) {
  return (byte >= 0x20 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xDF);
}

enum class CursorShape { hidden, normal };

struct Rectangle {
  int left = 1, top = 1, right = 0, bottom = 0;  // inclusive; empty when right < left
  int width() const { return right >= left ? right - left + 1 : 0; }
  int height() const { return bottom >= top ? bottom - top + 1 : 0; }
  bool empty() const { return width() == 0 || height() == 0; }
};

class Screen {
 public:
  static constexpr int columns = 80;

  explicit Screen(int rows);

  int rows() const { return rows_; }

  // Confines output, clearing and cursor placement to the rectangle (cut to
  // the screen) and puts the cursor at 1,1 of it.
  void select_region(int left, int top, int right, int bottom);
  const Rectangle& region() const { return region_; }

  // Column and row within the region; a place outside it is ignored.
  void place_cursor(int column, int row);
  // Where the cursor is within the region. After text has reached the right
  // edge with row advance off, the column is one past the edge until the next
  // character wraps.
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }

  void set_attribute(std::uint16_t attribute) { attribute_ = attribute; }
  std::uint16_t attribute() const { return attribute_; }

  void set_cursor_shape(CursorShape shape) { cursor_shape_ = shape; }
  CursorShape cursor_shape() const { return cursor_shape_; }

  // With row advance on, a character written in the last column moves the
  // cursor to the next row at once; with it off (the toolkit's choice) the
  // move waits for the next character, so a line exactly as wide as the
  // region never scrolls it.
  void set_row_advance(bool on) { row_advance_ = on; }
  bool row_advance() const { return row_advance_; }

  // Writes Shift-JIS text at the cursor in the current attribute. CR returns
  // to column 1, LF moves one row down (scrolling the region up on its last
  // row), BS moves one column back, BEL is ignored; every other byte is a
  // character. A double-byte character never splits at the right edge: with
  // only one column left it starts on the next row.
  void write(std::string_view text);
  void write_format(const char* pattern, ...) __attribute__((format(printf, 2, 3)));

  // Fills the region with blanks in the current attribute; cursor to 1,1.
  void clear_region();
  // Blanks from the cursor to the region's right edge.
  void clear_to_end_of_row();
  // Inserts a blank row at the cursor row; the rows below move down one and
  // the region's last row is lost.
  void insert_row();

  // Rectangles in screen coordinates, row by row, left to right. Cells off the
  // screen read as blanks and are not written.
  std::vector<Cell> read_cells(const Rectangle& area) const;
  void write_cells(const Rectangle& area, std::span<const Cell> cells);

  // The cell at screen column and row; a blank outside the screen.
  Cell cell(int column, int row) const;
  // Cursor place in screen coordinates (for the renderer).
  int screen_cursor_column() const { return region_.left + column_ - 1; }
  int screen_cursor_row() const { return region_.top + row_ - 1; }

  // Row as Shift-JIS: a double-byte character as its two bytes, the frame
  // cells as '-', '|' and '+', a half without its partner and any single byte
  // that is no character (control codes, lone lead bytes) as a blank. One byte
  // per cell, so columns line up.
  std::string row_text(int row) const;

  // Rows changed since the renderer last looked; the renderer clears them.
  bool row_changed(int row) const;
  void mark_all_changed();
  void clear_changes();

 private:
  Cell& at(int column, int row) { return cells_[(row - 1) * columns + (column - 1)]; }
  void put(int column, int row, Cell cell);  // screen coordinates, bounds checked
  void put_in_region(int column, int row, Cell cell);
  void line_feed();
  void wrap_if_past_edge();
  void after_character();
  void scroll_region_up();
  void blank_region_row(int row, int from_column);

  int rows_;
  std::vector<Cell> cells_;
  std::vector<bool> changed_;
  Rectangle region_;
  int column_ = 1, row_ = 1;
  std::uint16_t attribute_ = 7;
  CursorShape cursor_shape_ = CursorShape::normal;
  bool row_advance_ = true;
};

}  // namespace platform
