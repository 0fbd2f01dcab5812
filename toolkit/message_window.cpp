/*
 * Draws list items as aligned, blank-padded lines and builds one-line message boxes on top of
 * them. The box functions set the frame and alignment, add the text and then block in
 * show_and_wait() until a key arrives. show_error() and show_notice() do this on a window that
 * lives only for the call.
 */
#include "toolkit/message_window.h"

#include <string>

#include "toolkit/double_byte.h"

namespace toolkit {

MessageWindow::MessageWindow(Toolkit& toolkit, std::string_view title)
    : ListWindow(toolkit, title) {
  set_frame_colour(colour::yellow);
}

void MessageWindow::add_line(std::string_view text) {
  add_item(" " + std::string(text) + " ");
}

void MessageWindow::draw_line() {
  select_item_area();
  if (cursor_row() < 1 || cursor_row() > content_height()) return;
  const int width = content_width();
  const std::string_view text = fit_to_width(current_text(), width);
  const int room = width - static_cast<int>(text.size());
  // With width 20 and 7 bytes of text, room is 13: centred text gets 6 blanks before it and 7
  // after, so an odd cell falls on the right.
  int before = 0;
  if (alignment_ == Alignment::centred)
    before = room / 2;
  else if (alignment_ == Alignment::right)
    before = room;
  std::string line(static_cast<std::size_t>(before), ' ');
  line += text;
  // Padding to the full width overwrites what the row held before.
  line.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  screen().place_cursor(1, cursor_row());
  screen().write(line);
}

void MessageWindow::show_centred() {
  // Uses the content size as it is now, so lines and sizes must be set before this call.
  set_position((80 - content_width() - 1) / 2, (toolkit().work_rows() - content_height() - 1) / 2);
  redraw();
}

void MessageWindow::show_and_wait() {
  show_centred();
  toolkit().read_key();
  close();
}

namespace {

void message_box(MessageWindow& window, std::uint16_t frame, std::string_view text) {
  window.set_frame_colour(frame);
  window.set_alignment(Alignment::centred);
  window.add_line(text);
  window.show_and_wait();
}

}  // namespace

void error_box(MessageWindow& window, std::string_view text) {
  message_box(window, colour::red, text);
}

void notice_box(MessageWindow& window, std::string_view text) {
  message_box(window, colour::yellow, text);
}

void show_error(Toolkit& toolkit, std::string_view text) {
  MessageWindow window(toolkit);
  error_box(window, text);
}

void show_notice(Toolkit& toolkit, std::string_view text) {
  MessageWindow window(toolkit);
  notice_box(window, text);
}

}  // namespace toolkit
