// The list window, base of every screen: a box on the text screen, normally
// framed, holding a list of one-line items, showing as many as fit, keeping
// one as the current item, and giving back the screen beneath it when closed.
//
// Coordinates are 1-based screen columns and rows. x, y is the top-left corner
// (the frame's corner when framed); the item area is the inside of the frame.
// The window is clamped to columns 1-80 and the work rows 1-R when opened.
//
// The fifteen virtual operations below form the table of operations, in its
// order; a derived screen replaces only what it changes. Moves on a window
// that is not open change the current item, item number and cursor row
// without drawing; the first redraw then shows the window as it stands.
//
//   toolkit::MenuWindow menu(tk, "ボード");        // menu_window.h
//   menu.set_position(10, 3);
//   menu.set_maximum_size(40, 12);
//   for (const auto& line : lines) menu.add_item(line);
//   int chosen = menu.run_for_item_number();   // 1-based, or -1
//   menu.close();
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_screen.h"
#include "toolkit/toolkit.h"

namespace toolkit {

class ListWindow {
 public:
  explicit ListWindow(Toolkit& toolkit, std::string_view title = {});
  virtual ~ListWindow();
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;

  // ---- Table of operations ----
  // 1. Widens the content width to the text's length when it fits.
  virtual void measure_item(std::string_view text);
  // 2. Opens the window and draws the visible items.
  virtual void redraw();
  // 3. The current item's text at the cursor row, padded or cut to the
  //    content width (a double-byte character across the edge is left out).
  virtual void draw_line();
  // 4. redraw, then draw_current.
  virtual void redraw_highlight();
  // 5. Text colour, then draw_line.
  virtual void draw_normal();
  // 6. draw_highlighted.
  virtual void draw_current();
  // 7. Text colour with the reverse bit, then draw_line.
  virtual void draw_highlighted();
  // 8. The next item becomes current; false at the last item.
  virtual bool next();
  // 9. The previous item becomes current; false at the first item.
  virtual bool previous();
  // 10-15. Cursor moves; one item up or down scrolls the item area by a row.
  virtual void move_up();
  virtual void move_down();
  virtual void page_back();
  virtual void page_forward();
  virtual void to_top();
  virtual void to_bottom();

  // ---- Building ----
  // Closes the window if open, frees the items, and sets every field to its
  // first value (80 x R maximum size, position 1,1, cyan frame, white text,
  // framed, no title).
  void reset();
  void set_title(std::string_view title) { title_ = std::string(title); }
  void set_position(int x, int y);
  void set_framed(bool framed) { framed_ = framed; }
  // Bounds of the outer size, frame included: at most 80 x R.
  void set_maximum_size(int width, int height);
  // Content size and the maximum size that holds it (two more each way when
  // framed), at most 80 x R outside.
  void set_content_size(int width, int height);
  void add_item(std::string_view text);
  // Remembers item number and cursor row and frees the items, for rebuilding
  // the list; restore_position then puts the cursor back on the same line.
  void clear_items_keeping_position();
  void restore_position();

  // ---- Showing ----
  // Clamps, saves the area beneath (once), draws frame and title, clears the
  // item area.
  void open();
  // Clamps and makes the item area the console region.
  void select_item_area();
  // Writes the saved cells back; nothing when not open.
  void close();
  // Acts on the last key when it is in a navigation key set; returns whether.
  bool navigate();

  // ---- State ----
  bool is_open() const { return open_; }
  int item_number() const { return item_number_; }
  int item_count() const { return item_count_; }
  int cursor_row() const { return cursor_row_; }
  int content_width() const { return content_width_; }
  int content_height() const { return content_height_; }
  int maximum_width() const { return maximum_width_; }
  int maximum_height() const { return maximum_height_; }
  int x() const { return x_; }
  int y() const { return y_; }
  bool framed() const { return framed_; }
  std::string_view title() const { return title_; }
  // The current item's text; "" when the list is empty.
  std::string_view current_text() const;
  // The text of item n (1-based); "" outside the list.
  std::string_view item_text(int n) const;
  // The area that open saved (screen coordinates); empty when closed.
  platform::Rectangle saved_rectangle() const {
    return open_ ? saved_rectangle_ : platform::Rectangle{};
  }

  void set_frame_colour(std::uint16_t attribute) { frame_colour_ = attribute; }
  void set_text_colour(std::uint16_t attribute) { text_colour_ = attribute; }
  std::uint16_t frame_colour() const { return frame_colour_; }
  std::uint16_t text_colour() const { return text_colour_; }

  Toolkit& toolkit() { return toolkit_; }
  platform::Screen& screen() { return toolkit_.screen(); }

 protected:
  void set_cursor_row(int row) { cursor_row_ = row; }
  void set_content_width(int width) { content_width_ = width; }
  void set_content_height(int height) { content_height_ = height; }

 private:
  struct Item {
    std::string text;
    Item* previous = nullptr;
    Item* next = nullptr;
    bool used = false;
  };
  static constexpr int block_size = 16;
  struct ItemBlock {
    std::array<Item, block_size> items;
  };

  void free_items();
  void clamp();
  int outer_width() const { return content_width_ + (framed_ ? 2 : 0); }
  int outer_height() const { return content_height_ + (framed_ ? 2 : 0); }
  platform::Rectangle area_beneath() const;
  void draw_frame();
  bool moved_since(const Item* item, int row) const {
    return current_ != item || cursor_row_ != row;
  }

  Toolkit& toolkit_;
  Item* first_ = nullptr;
  Item* last_ = nullptr;
  Item* current_ = nullptr;
  std::vector<std::unique_ptr<ItemBlock>> blocks_;
  platform::Rectangle saved_rectangle_;
  std::vector<platform::Cell> saved_cells_;
  bool open_ = false;
  int maximum_width_ = 80;
  int maximum_height_ = 0;
  int x_ = 1, y_ = 1;
  int cursor_row_ = 1;
  int content_height_ = 0;
  int content_width_ = 0;
  int item_number_ = 1;
  int remembered_item_number_ = 1;
  int remembered_row_ = 1;
  int item_count_ = 0;
  std::uint16_t frame_colour_ = colour::cyan;
  std::uint16_t text_colour_ = colour::white;
  bool framed_ = true;
  std::string title_;
};

}  // namespace toolkit
