// The list window's algorithms. Items live in blocks of 16, linked in order,
// and are freed all at once. Moving by one item redraws only the two lines
// involved and scrolls the item area with a row insertion or a line feed.
#include "toolkit/list_window.h"

#include <algorithm>

#include "toolkit/double_byte.h"

namespace toolkit {

using platform::Screen;

ListWindow::ListWindow(Toolkit& toolkit, std::string_view title) : toolkit_(toolkit) {
  toolkit_.take_screen_metrics();
  reset();
  set_title(title);
}

ListWindow::~ListWindow() {
  close();
}

// The blocks own the items and the links are plain pointers, so the three list pointers must be
// nulled together with the blocks.
void ListWindow::free_items() {
  blocks_.clear();
  first_ = last_ = current_ = nullptr;
  item_count_ = 0;
}

void ListWindow::reset() {
  close();
  free_items();
  maximum_width_ = Screen::columns;
  maximum_height_ = toolkit_.work_rows();
  x_ = y_ = 1;
  cursor_row_ = 1;
  content_height_ = content_width_ = 0;
  item_number_ = 1;
  remembered_item_number_ = remembered_row_ = 1;
  frame_colour_ = colour::cyan;
  text_colour_ = colour::white;
  framed_ = true;
  title_.clear();
}

void ListWindow::set_position(int x, int y) {
  x_ = x;
  y_ = y;
}

void ListWindow::set_maximum_size(int width, int height) {
  maximum_width_ = std::min(width, Screen::columns);
  maximum_height_ = std::min(height, toolkit_.work_rows());
}

// The frame flag must be set before this call: a width of 80 becomes 78 of content when framed,
// and 80 when not.
void ListWindow::set_content_size(int width, int height) {
  const int frame = framed_ ? 2 : 0;
  content_width_ = std::clamp(width, 0, Screen::columns - frame);
  content_height_ = std::clamp(height, 0, toolkit_.work_rows() - frame);
  maximum_width_ = content_width_ + frame;
  maximum_height_ = content_height_ + frame;
}

void ListWindow::add_item(std::string_view text) {
  // A block is added when the existing ones are full: the 17th item finds a count of 16 and goes
  // to slot 0 of the second block. Blocks are allocated separately, so growing the vector does not
  // move items that the links point to.
  if (item_count_ == static_cast<int>(blocks_.size()) * block_size)
    blocks_.push_back(std::make_unique<ItemBlock>());
  Item& item = blocks_[item_count_ / block_size]->items[item_count_ % block_size];
  item.text = std::string(text);
  item.used = true;
  item.previous = last_;
  item.next = nullptr;
  if (last_ != nullptr)
    last_->next = &item;
  else
    first_ = current_ = &item;
  last_ = &item;
  ++item_count_;
  // The height grows by a row per item up to the maximum, so frame and maximum size have to be set
  // before items are added.
  if (content_height_ < maximum_height_ - (framed_ ? 2 : 0)) ++content_height_;
  measure_item(text);
}

void ListWindow::measure_item(std::string_view text) {
  const int length = static_cast<int>(text.size());
  const int room = maximum_width_ - (framed_ ? 2 : 0);
  // A text too long for the window leaves the width as it was and is cut when drawn: with a framed
  // maximum of 40 the room is 38, and a text of 39 bytes widens nothing.
  if (length <= room && content_width_ < length) content_width_ = length;
}

void ListWindow::clear_items_keeping_position() {
  remembered_item_number_ = item_number_;
  remembered_row_ = cursor_row_;
  free_items();
  item_number_ = 1;
  cursor_row_ = 1;
  // The content size returns to zero so that the new items measure the window afresh. An open
  // window stays open with its saved cells; the next open compares the areas.
  content_width_ = content_height_ = 0;
}

void ListWindow::restore_position() {
  current_ = first_;
  item_number_ = 1;
  // In a list that has become shorter, next stops at the last item: remembered item 5 of a list
  // now holding 3 ends on item 3. The row set below may then be too large until redraw corrects
  // it.
  for (int step = 1; step < remembered_item_number_; ++step) next();
  cursor_row_ = remembered_row_;
}

std::string_view ListWindow::current_text() const {
  return current_ != nullptr ? std::string_view(current_->text) : std::string_view();
}

std::string_view ListWindow::item_text(int n) const {
  const Item* item = first_;
  for (int number = 1; item != nullptr && number < n; ++number) item = item->next;
  return n >= 1 && item != nullptr ? std::string_view(item->text) : std::string_view();
}

// The window ends at column 80 and row R at most; a window larger than the
// screen starts at column 1 or row 1 and is cut by the console.
void ListWindow::clamp() {
  const int work_rows = toolkit_.work_rows();
  // With x = 60 and an outer width of 30 the window would pass column 80, so x becomes 51 and it
  // covers columns 51 to 80.
  if (x_ + outer_width() > Screen::columns) x_ = Screen::columns - outer_width() + 1;
  if (y_ + outer_height() > work_rows) y_ = work_rows - outer_height() + 1;
  x_ = std::max(x_, 1);
  y_ = std::max(y_, 1);
}

// One column more on each side and one row more below than the frame, so that
// a double-byte character the frame cuts into comes back whole.
platform::Rectangle ListWindow::area_beneath() const {
  return {std::max(x_ - 1, 1), std::max(y_, 1), std::min(x_ + content_width_ + 2, Screen::columns),
          std::min(y_ + content_height_ + 2, toolkit_.work_rows())};
}

void ListWindow::open() {
  clamp();
  const platform::Rectangle beneath = area_beneath();
  Screen& screen = toolkit_.screen();
  // A window rebuilt to another size or place while open gives back the old
  // area first, so that closing it restores everything it covered.
  if (open_ &&
      (beneath.left != saved_rectangle_.left || beneath.top != saved_rectangle_.top ||
       beneath.right != saved_rectangle_.right || beneath.bottom != saved_rectangle_.bottom))
    close();
  // An open window keeps the cells it saved first; reading them again would save the window's own
  // picture as the screen beneath.
  if (!open_) {
    saved_rectangle_ = beneath;
    saved_cells_ = screen.read_cells(beneath);
    open_ = true;
  }
  screen.set_attribute(text_colour_);
  if (framed_) {
    draw_frame();
  } else {
    screen.select_region(x_, y_, x_ + content_width_ - 1, y_ + content_height_ - 1);
    screen.clear_region();
  }
}

void ListWindow::draw_frame() {
  Screen& screen = toolkit_.screen();
  const int w = content_width_, h = content_height_;
  const int right = x_ + w + 1, bottom = y_ + h + 1;
  // The region spans the frame while the title is written, so the cursor position below counts
  // from the frame's corner, whereas write_cells takes screen coordinates.
  screen.select_region(x_, y_, right, bottom);
  screen.clear_region();

  auto frame_cell = [this](unsigned char character) {
    return platform::Cell::single(character, frame_colour_);
  };
  const std::vector<platform::Cell> edge(static_cast<std::size_t>(std::max(w, 0)),
                                         frame_cell(platform::frame_horizontal));
  screen.write_cells({x_ + 1, y_, x_ + w, y_}, edge);
  screen.write_cells({x_ + 1, bottom, x_ + w, bottom}, edge);

  if (!title_.empty()) {
    // From column 3 up to the top-right corner; the rest of a long title is
    // left out.
    screen.set_attribute(frame_colour_);
    screen.place_cursor(3, 1);
    // From column 3 to the column before the right corner there are w - 1 columns: for w = 20 the
    // corner is column 22, which leaves columns 3 to 21, or 19.
    screen.write(fit_to_width(" " + title_ + " ", w - 1));
  }

  const std::vector<platform::Cell> side(static_cast<std::size_t>(std::max(h, 0)),
                                         frame_cell(platform::frame_vertical));
  screen.write_cells({x_, y_ + 1, x_, y_ + h}, side);
  screen.write_cells({right, y_ + 1, right, y_ + h}, side);

  const platform::Cell top_left = frame_cell(platform::frame_top_left);
  const platform::Cell top_right = frame_cell(platform::frame_top_right);
  const platform::Cell bottom_left = frame_cell(platform::frame_bottom_left);
  const platform::Cell bottom_right = frame_cell(platform::frame_bottom_right);
  screen.write_cells({x_, y_, x_, y_}, {&top_left, 1});
  screen.write_cells({right, y_, right, y_}, {&top_right, 1});
  screen.write_cells({x_, bottom, x_, bottom}, {&bottom_left, 1});
  screen.write_cells({right, bottom, right, bottom}, {&bottom_right, 1});

  // The region is left on the inside of the frame, so that text written next cannot run over the
  // border.
  screen.select_region(x_ + 1, y_ + 1, x_ + w, y_ + h);
}

void ListWindow::select_item_area() {
  clamp();
  const int inset = framed_ ? 1 : 0;
  toolkit_.screen().select_region(x_ + inset, y_ + inset, x_ + inset + content_width_ - 1,
                                  y_ + inset + content_height_ - 1);
}

void ListWindow::close() {
  if (!open_) return;
  toolkit_.screen().write_cells(saved_rectangle_, saved_cells_);
  saved_cells_.clear();
  saved_cells_.shrink_to_fit();
  open_ = false;
}

void ListWindow::draw_line() {
  select_item_area();
  // Moves on a closed window can leave the row outside the item area; such a line is not drawn.
  if (cursor_row_ < 1 || cursor_row_ > content_height_) return;
  std::string line(fit_to_width(current_text(), content_width_));
  // Padding wipes what a longer text left on the row. It also fills the gap of a dropped half
  // character: at width 5, three double-byte characters give four bytes and one blank.
  line.resize(static_cast<std::size_t>(std::max(content_width_, 0)), ' ');
  Screen& screen = toolkit_.screen();
  screen.place_cursor(1, cursor_row_);
  screen.write(line);
}

// Steps back from the current item to the one on the top row, draws downward from there, then puts
// the current item, its number and the row back. The detour is needed because draw_line takes both
// text and row from these fields.
void ListWindow::redraw() {
  open();
  Item* const current = current_;
  const int number = item_number_;
  if (content_height_ > 0) cursor_row_ = std::clamp(cursor_row_, 1, content_height_);
  // If the list begins before the top row is reached, the row is lowered to fit: item 3 with the
  // cursor on row 5 fails at step 2, and the row becomes 3.
  for (int step = 0; step < cursor_row_ - 1; ++step) {
    if (!previous()) {
      cursor_row_ = step + 1;  // the list starts at the top row
      break;
    }
  }
  const int row = cursor_row_;
  if (current_ != nullptr) {
    for (int line = 1; line <= content_height_; ++line) {
      cursor_row_ = line;
      draw_normal();
      if (!next()) break;
    }
  }
  current_ = current;
  item_number_ = number;
  cursor_row_ = row;
}

void ListWindow::redraw_highlight() {
  redraw();
  draw_current();
}

void ListWindow::draw_normal() {
  toolkit_.screen().set_attribute(text_colour_);
  draw_line();
}

void ListWindow::draw_current() {
  draw_highlighted();
}

void ListWindow::draw_highlighted() {
  toolkit_.screen().set_attribute(text_colour_ | colour::reverse);
  draw_line();
}

// Changes the current item and its number but neither the cursor row nor the screen; redraw relies
// on this to walk the list.
bool ListWindow::next() {
  if (current_ == nullptr || current_->next == nullptr) return false;
  current_ = current_->next;
  ++item_number_;
  return true;
}

bool ListWindow::previous() {
  if (current_ == nullptr || current_->previous == nullptr) return false;
  current_ = current_->previous;
  --item_number_;
  return true;
}

void ListWindow::move_up() {
  if (current_ == nullptr || current_->previous == nullptr) return;
  // The highlight must be removed before the current item and row change, since draw_normal draws
  // whatever they name at that moment.
  if (open_) draw_normal();
  previous();
  if (cursor_row_ <= 1) {
    if (open_) {
      // On the top row the cursor stays and the rows move down instead, which frees row 1 for the
      // new item. Selecting the item area first confines the scroll to it.
      select_item_area();
      toolkit_.screen().place_cursor(1, 1);
      toolkit_.screen().insert_row();
    }
  } else {
    --cursor_row_;
  }
  if (open_) draw_current();
}

void ListWindow::move_down() {
  if (current_ == nullptr || current_->next == nullptr) return;
  if (open_) draw_normal();
  next();
  if (cursor_row_ >= content_height_) {
    if (open_) {
      select_item_area();
      toolkit_.screen().place_cursor(1, content_height_);
      // A line feed on the bottom row of the region scrolls the items up and leaves that row for
      // the new one.
      toolkit_.screen().write("\r\n");
    }
  } else {
    ++cursor_row_;
  }
  if (open_) draw_current();
}

// The cursor row is kept, so item 14 on row 4 of a ten-row window becomes item 4 on row 4. When
// too few items precede the new one, redraw moves the row up.
void ListWindow::page_back() {
  const Item* const before = current_;
  for (int step = 0; step < content_height_; ++step)
    if (!previous()) break;
  if (open_ && current_ != before) redraw_highlight();
}

void ListWindow::page_forward() {
  const Item* const before = current_;
  const int row_before = cursor_row_;
  for (int step = 0; step < content_height_; ++step) {
    if (!next()) {
      cursor_row_ = content_height_;
      break;
    }
  }
  // Fill the window: the last item sits on the bottom row.
  const int room = content_height_ - cursor_row_;
  // Counting stops once the rows below the cursor are filled. In a ten-row window with the cursor
  // on row 4 and two items left, the row becomes 8 and the last item lands on row 10.
  int following = 0;
  for (const Item* item = current_ != nullptr ? current_->next : nullptr;
       item != nullptr && following < room; item = item->next)
    ++following;
  if (following < room) cursor_row_ = content_height_ - following;
  // The row is compared too, because on the last item the cursor can drop to the bottom row while
  // the current item stays the same.
  if (open_ && moved_since(before, row_before)) redraw_highlight();
}

void ListWindow::to_top() {
  const Item* const before = current_;
  const int row_before = cursor_row_;
  cursor_row_ = 1;
  current_ = first_;
  item_number_ = 1;
  if (open_ && moved_since(before, row_before)) redraw_highlight();
}

void ListWindow::to_bottom() {
  const Item* const before = current_;
  const int row_before = cursor_row_;
  // The bottom row is set without regard to the length of the list; redraw pulls it up when fewer
  // items than rows exist.
  cursor_row_ = content_height_;
  while (next()) {
  }
  if (open_ && moved_since(before, row_before)) redraw_highlight();
}

// The first matching set decides, so a key listed in two sets acts as the earlier one. A matching
// key returns true even when the cursor is at the end of the list and cannot move.
bool ListWindow::navigate() {
  NamedKeySets& keys = toolkit_.keys();
  if (keys.up.matches())
    move_up();
  else if (keys.down.matches())
    move_down();
  else if (keys.page_back.matches())
    page_back();
  else if (keys.page_forward.matches())
    page_forward();
  else if (keys.top.matches())
    to_top();
  else if (keys.bottom.matches())
    to_bottom();
  else
    return false;
  return true;
}

}  // namespace toolkit
