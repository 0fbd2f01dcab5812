// The text field's edit loop. T is the edit buffer (at most N bytes), p the
// cursor index, n the text length. Every byte arrives through DOS console
// input; a lead byte is held until its second byte comes.
#include "toolkit/text_field.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "store/sjis.h"
#include "toolkit/double_byte.h"

namespace toolkit {

namespace {

// The codes the editing keys deliver while a text field exists.
constexpr std::uint8_t code_ret = 0x0D;
constexpr std::uint8_t code_esc = 0x1B;
constexpr std::uint8_t code_left = 0x1D;
constexpr std::uint8_t code_right = 0x1C;
constexpr std::uint8_t code_del = 0x07;
constexpr std::uint8_t code_bs = 0x08;
constexpr std::uint8_t code_up = 0x1E;
constexpr std::uint8_t code_down = 0x1F;
constexpr std::uint8_t code_tab = 0x09;

// What a byte can be in the text: a control code (never inserted), a
// character of its own that is no second byte (20h-3Fh, FDh-FFh), one that
// can also be a second byte (40h-7Eh, 80h, A0h-DFh), or a lead byte (which
// can be a second byte too).
enum ByteClass { control, single, single_or_trail, lead, byte_classes };

ByteClass classify(std::uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return control;
  if (store::is_lead_byte(byte)) return lead;
  if (store::is_trail_byte(byte)) return single_or_trail;
  return single;
}

// The held-lead-byte decoder as a table: what a byte does with or without a
// lead byte held. A held lead byte that gets no second byte is dropped and
// the new byte counts on its own.
enum Action { ignore, insert_single, hold, insert_pair };
constexpr Action decoder[2][byte_classes] = {
    // control, single, single_or_trail, lead
    {ignore, insert_single, insert_single, hold},       // nothing held
    {ignore, insert_single, insert_pair, insert_pair},  // a lead byte held
};

// Cuts T to N bytes; a lead byte left alone at the end is dropped.
void cut_to(std::string& text, int maximum) {
  if (static_cast<int>(text.size()) <= maximum) return;
  text.resize(static_cast<std::size_t>(maximum));
  if (!text.empty() && store::is_lead_byte(static_cast<unsigned char>(text.back())) &&
      !double_byte_starts_at(text, maximum - 2))
    text.pop_back();
}

std::string cut_copy(std::string_view text, int maximum) {
  std::string copy(text);
  cut_to(copy, maximum);
  return copy;
}

// A decimal number from the start of the text: blanks, a sign, digits; the
// rest is ignored. Nothing when no digit comes or the value leaves the range.
std::optional<std::int64_t> leading_number(std::string_view text, std::int64_t low,
                                           std::int64_t high) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at == text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
  std::int64_t value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > high - low) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

TextField::TextField(Toolkit& toolkit, int maximum_length, std::string_view title, bool masked)
    : ListWindow(toolkit, title),
      maximum_length_(std::clamp(maximum_length, 1, 255)),
      masked_(masked) {
  set_frame_colour(colour::green);
  toolkit.text_field_created();
}

TextField::~TextField() {
  close();
  toolkit().text_field_destroyed();
}

void TextField::show(std::string_view buffer) {
  platform::Screen& s = screen();
  s.place_cursor(1, 1);
  s.write(masked_ ? std::string(buffer.size(), '*') : std::string(buffer));
  if (static_cast<int>(buffer.size()) < maximum_length_) s.clear_to_end_of_row();
}

int TextField::edit_text(std::optional<std::string_view> initial) {
  const int n_max = maximum_length_;
  set_content_width(n_max);
  set_content_height(1);
  open();
  select_item_area();
  platform::Screen& s = screen();
  s.place_cursor(1, 1);
  s.set_attribute(colour::white);
  s.set_cursor_shape(platform::CursorShape::normal);

  std::string t;
  int p = 0;
  auto n = [&t] { return static_cast<int>(t.size()); };
  if (initial) {
    t = cut_copy(*initial, n_max);
    p = n();
    if (n() == n_max) p = double_byte_starts_at(t, n() - 2) ? n() - 2 : n() - 1;
    show(t);
  }

  TextHistory& history = toolkit().history();
  int h = -1;
  std::string saved;
  int held_lead = -1;
  bool accepted = false;
  for (;;) {
    if (p >= n_max) {
      s.set_cursor_shape(platform::CursorShape::hidden);
    } else {
      s.place_cursor(p + 1, 1);
      s.set_cursor_shape(platform::CursorShape::normal);
    }
    std::uint8_t c = toolkit().console().console_input();
    if (c == code_tab) c = ' ';
    if (classify(c) == control) held_lead = -1;

    if (c == code_ret) {
      accepted = true;
      break;
    }
    if (c == code_esc) {
      t.clear();
      break;
    }
    switch (c) {
      case code_left:
        if (p > 0) p -= double_byte_starts_at(t, p - 2) ? 2 : 1;
        continue;
      case code_right:
        if (p != n()) p = std::min(p + (double_byte_starts_at(t, p) ? 2 : 1), n());
        continue;
      case code_del:
        if (p < n()) t.erase(p, double_byte_starts_at(t, p) ? 2 : 1);
        show(t);
        continue;
      case code_bs:
        if (p > 0) {
          const int size = p > 1 && double_byte_starts_at(t, p - 2) ? 2 : 1;
          t.erase(p - size, size);
          p -= size;
        }
        show(t);
        continue;
      case code_up:
        if (!masked_ && h < TextHistory::size - 1 && !history.entry(h + 1).empty()) {
          if (h == -1) saved = t;
          ++h;
          t = cut_copy(history.entry(h), n_max);
          p = n();
        }
        show(t);
        continue;
      case code_down:
        if (!masked_ && h >= 0) {
          --h;
          t = cut_copy(h == -1 ? std::string_view(saved) : history.entry(h), n_max);
          p = n();
        }
        show(t);
        continue;
      default:
        break;
    }
    if (p >= n_max) continue;

    const Action action = decoder[held_lead >= 0 ? 1 : 0][classify(c)];
    switch (action) {
      case ignore:
        continue;
      case hold:
        held_lead = c;
        continue;
      case insert_pair:
        t.insert(static_cast<std::size_t>(p), {static_cast<char>(held_lead), static_cast<char>(c)});
        held_lead = -1;
        if (p < n_max - 2) p += 2;
        break;
      case insert_single:
        held_lead = -1;
        t.insert(static_cast<std::size_t>(p), 1, static_cast<char>(c));
        if (p < n_max - 1) p += 1;
        break;
    }
    cut_to(t, n_max);
    p = std::min(p, n());
    show(t);
  }

  text_ = t;
  if (!t.empty() && !masked_) history.remember(t);
  s.set_cursor_shape(platform::CursorShape::hidden);
  close();
  return accepted ? 1 : 0;
}

int TextField::edit_number(int initial) {
  const std::string start = std::to_string(initial);
  if (edit_text(initial == -1 ? std::nullopt : std::optional<std::string_view>(start)) == 0)
    return -1;
  return static_cast<int>(leading_number(text_, std::numeric_limits<std::int16_t>::min(),
                                         std::numeric_limits<std::int16_t>::max())
                              .value_or(-1));
}

std::int32_t TextField::edit_long_number(std::int32_t initial) {
  const std::string start = std::to_string(initial);
  if (edit_text(initial == -1 ? std::nullopt : std::optional<std::string_view>(start)) == 0)
    return -1;
  return static_cast<std::int32_t>(leading_number(text_, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max())
                                       .value_or(-1));
}

}  // namespace toolkit
