// A small model of a terminal for the end-to-end tests: it replays what a
// program sent to its terminal (or what tmux captured of a screen) on a grid
// of cells, and prints the screen or checks its colours. It models a terminal
// that draws the East Asian ambiguous characters one or two columns wide, as
// real terminals can be set to.
//
//   terminal_model screen 2 80 25 <bytes   the screen the bytes leave, drawing
//                                          ambiguous characters 2 columns wide
//   terminal_model lines 80 25 <capture    the same for `capture-pane -p` text
//   terminal_model legible 0 7 <capture   cells of `capture-pane -e -p` whose
//                                          text has its background's colour,
//                                          the terminal's default colours being
//                                          black on white; exit 1 when any
//
// The screen is printed one row a line, with each cell as one character:
// frames ('-', '|', '+' for Unicode and line-drawing cells alike), a blank for
// the second column of a wide character, so that two screens print alike
// exactly when every character stands at the same column.
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Cell {
  char32_t character = U' ';
  bool second_half = false;
  int foreground = -1, background = -1;  // -1: the terminal's default
  bool reverse = false;
};

// The East Asian ambiguous ranges that the programs' character set reaches.
bool is_ambiguous(char32_t c) {
  static const std::pair<char32_t, char32_t> ranges[] = {
      {0x00A1, 0x00FF}, {0x0391, 0x03C9}, {0x0401, 0x0451}, {0x2010, 0x203B},
      {0x2100, 0x2199}, {0x21D2, 0x21D4}, {0x2200, 0x22FF}, {0x2312, 0x2312},
      {0x2460, 0x24FF}, {0x2500, 0x257F}, {0x25A0, 0x25FF}, {0x2600, 0x266F}};
  for (const auto& [first, last] : ranges)
    if (c >= first && c <= last) return true;
  return false;
}

class Terminal {
 public:
  Terminal(int columns, int rows, int ambiguous_width)
      : columns_(columns),
        rows_(rows),
        ambiguous_width_(ambiguous_width),
        cells_(static_cast<std::size_t>(columns * rows)),
        bottom_(rows - 1) {}

  void feed(const std::string& bytes, bool lines) {
    for (std::size_t i = 0; i < bytes.size();) {
      const unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        i = escape(bytes, i + 1);
      } else if (byte < 0x20 || byte == 0x7F) {
        control(byte, lines);
        ++i;
      } else {
        char32_t c = byte;
        int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        if (extra) c = byte & (0x3F >> extra);
        ++i;
        for (; extra > 0 && i < bytes.size(); --extra, ++i)
          c = c << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3F);
        print(c);
      }
    }
  }

  void print_screen() const {
    for (int row = 0; row < rows_; ++row) {
      std::string line;
      for (int column = 0; column < columns_; ++column) append_utf8(line, shown(at(column, row)));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::cout << line << '\n';
    }
  }

  // Cells with text in their background's colour, as "row,column" lines.
  int illegible_cells(int default_foreground, int default_background) const {
    int count = 0;
    for (int row = 0; row < rows_; ++row)
      for (int column = 0; column < columns_; ++column) {
        const Cell& cell = at(column, row);
        if (cell.second_half || cell.character == U' ') continue;
        int fg = cell.foreground < 0 ? default_foreground : cell.foreground;
        int bg = cell.background < 0 ? default_background : cell.background;
        if (cell.reverse) std::swap(fg, bg);
        if ((fg & 7) == (bg & 7)) {
          std::cout << row + 1 << ',' << column + 1 << '\n';
          ++count;
        }
      }
    return count;
  }

 private:
  Cell& at(int column, int row) {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  const Cell& at(int column, int row) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }

  static char32_t shown(const Cell& cell) {
    if (cell.second_half) return U' ';
    switch (cell.character) {
      case U'─':
      case U'━':
        return U'-';
      case U'│':
      case U'┃':
        return U'|';
      case U'╭':
      case U'╮':
      case U'╰':
      case U'╯':
      case U'┌':
      case U'┐':
      case U'└':
      case U'┘':
        return U'+';
      default:
        return cell.character;
    }
  }

  static void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  int width(char32_t c) const {
    if (is_ambiguous(c)) return ambiguous_width_;
    const int w = ::wcwidth(static_cast<wchar_t>(c));
    return w < 1 ? 1 : w;
  }

  char32_t line_drawing(char32_t c) const {
    switch (c) {
      case U'q':
        return U'─';
      case U'x':
        return U'│';
      case U'l':
        return U'┌';
      case U'k':
        return U'┐';
      case U'm':
        return U'└';
      case U'j':
        return U'┘';
      default:
        return c;
    }
  }

  void print(char32_t c) {
    if (shift_out_ || g0_line_drawing_) c = line_drawing(c);
    // Line-drawing cells are one column wide everywhere.
    const int w = (shift_out_ || g0_line_drawing_) && c != U' ' ? 1 : width(c);
    if (wrap_pending_ || column_ + w > columns_) {
      wrap_pending_ = false;
      column_ = 0;
      line_feed();
    }
    Cell cell = pen_;
    cell.character = c;
    at(column_, row_) = cell;
    if (w == 2) {
      Cell half = pen_;
      half.second_half = true;
      at(column_ + 1, row_) = half;
    }
    last_ = c;
    column_ += w;
    if (column_ >= columns_) {
      column_ = columns_ - 1;
      wrap_pending_ = true;
    }
  }

  void control(unsigned char byte, bool lines) {
    switch (byte) {
      case '\r':
        column_ = 0;
        wrap_pending_ = false;
        break;
      case '\n':
        wrap_pending_ = false;
        if (!lines) {
          line_feed();
        } else if (row_ < rows_ - 1) {  // a captured screen's last line end scrolls nothing
          column_ = 0;
          ++row_;
        }
        break;
      case '\b':
        if (column_ > 0) --column_;
        wrap_pending_ = false;
        break;
      case '\t':
        column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
        break;
      case 0x0E:
        shift_out_ = true;
        break;
      case 0x0F:
        shift_out_ = false;
        break;
      default:
        break;
    }
  }

  void line_feed() {
    if (row_ == bottom_)
      scroll_up(top_, bottom_, 1);
    else if (row_ < rows_ - 1)
      ++row_;
  }

  Cell blank() const {
    Cell cell;
    cell.background = pen_.background;
    return cell;
  }
  void clear_row_part(int row, int from, int to) {
    for (int column = from; column < to && column < columns_; ++column) at(column, row) = blank();
  }
  void scroll_up(int top, int bottom, int count) {
    for (; count > 0; --count) {
      for (int row = top; row < bottom; ++row)
        for (int column = 0; column < columns_; ++column) at(column, row) = at(column, row + 1);
      clear_row_part(bottom, 0, columns_);
    }
  }
  void scroll_down(int top, int bottom, int count) {
    for (; count > 0; --count) {
      for (int row = bottom; row > top; --row)
        for (int column = 0; column < columns_; ++column) at(column, row) = at(column, row - 1);
      clear_row_part(top, 0, columns_);
    }
  }

  std::size_t escape(const std::string& bytes, std::size_t i) {
    if (i >= bytes.size()) return i;
    const char kind = bytes[i++];
    switch (kind) {
      case '[':
        return control_sequence(bytes, i);
      case ']':  // operating system command up to BEL or ST
        while (i < bytes.size() && bytes[i] != '\a' &&
               !(bytes[i] == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '\\'))
          ++i;
        return i < bytes.size() && bytes[i] == '\a' ? i + 1 : i + 2;
      case '(':
        if (i < bytes.size()) g0_line_drawing_ = bytes[i] == '0';
        return i + 1;
      case ')':
      case '*':
      case '+':
        return i + 1;
      case '7':
        saved_column_ = column_;
        saved_row_ = row_;
        return i;
      case '8':
        column_ = saved_column_;
        row_ = saved_row_;
        wrap_pending_ = false;
        return i;
      case 'M':
        if (row_ == top_)
          scroll_down(top_, bottom_, 1);
        else if (row_ > 0)
          --row_;
        return i;
      case 'D':
        line_feed();
        return i;
      case 'E':
        column_ = 0;
        line_feed();
        return i;
      default:
        return i;
    }
  }

  std::size_t control_sequence(const std::string& bytes, std::size_t i) {
    std::string private_marks;
    std::vector<int> numbers{0};
    bool any = false;
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        numbers.back() = numbers.back() * 10 + (c - '0');
        any = true;
      } else if (c == ';' || c == ':') {
        numbers.push_back(0);
      } else if (c >= 0x3C && c <= 0x3F) {
        private_marks += c;
      } else if (c >= 0x20 && c <= 0x2F) {
        private_marks += c;
      } else {
        break;
      }
    }
    if (i >= bytes.size()) return i;
    const char final_byte = bytes[i];
    if (private_marks.empty()) apply(final_byte, numbers, any);
    return i + 1;
  }

  void apply(char final_byte, std::vector<int>& n, bool any) {
    const int first = any ? n[0] : 0;
    const int count = first > 0 ? first : 1;
    auto clamp_row = [&](int r) { return std::max(0, std::min(rows_ - 1, r)); };
    auto clamp_column = [&](int c) { return std::max(0, std::min(columns_ - 1, c)); };
    if (final_byte != 'm') wrap_pending_ = false;
    switch (final_byte) {
      case 'H':
      case 'f':
        row_ = clamp_row((n[0] > 0 ? n[0] : 1) - 1);
        column_ = clamp_column((n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1);
        break;
      case 'A':
        row_ = clamp_row(row_ - count);
        break;
      case 'B':
        row_ = clamp_row(row_ + count);
        break;
      case 'C':
        column_ = clamp_column(column_ + count);
        break;
      case 'D':
        column_ = clamp_column(column_ - count);
        break;
      case 'G':
      case '`':
        column_ = clamp_column(count - 1);
        break;
      case 'd':
        row_ = clamp_row(count - 1);
        break;
      case 'K':
        if (first == 0)
          clear_row_part(row_, column_, columns_);
        else if (first == 1)
          clear_row_part(row_, 0, column_ + 1);
        else
          clear_row_part(row_, 0, columns_);
        break;
      case 'J':
        if (first == 0) {
          clear_row_part(row_, column_, columns_);
          for (int r = row_ + 1; r < rows_; ++r) clear_row_part(r, 0, columns_);
        } else if (first == 1) {
          for (int r = 0; r < row_; ++r) clear_row_part(r, 0, columns_);
          clear_row_part(row_, 0, column_ + 1);
        } else {
          for (int r = 0; r < rows_; ++r) clear_row_part(r, 0, columns_);
        }
        break;
      case 'X':
        clear_row_part(row_, column_, column_ + count);
        break;
      case 'P':
        for (int c = column_; c < columns_; ++c)
          at(c, row_) = c + count < columns_ ? at(c + count, row_) : blank();
        break;
      case '@':
        for (int c = columns_ - 1; c >= column_; --c)
          at(c, row_) = c - count >= column_ ? at(c - count, row_) : blank();
        break;
      case 'L':
        if (row_ >= top_ && row_ <= bottom_) scroll_down(row_, bottom_, count);
        break;
      case 'M':
        if (row_ >= top_ && row_ <= bottom_) scroll_up(row_, bottom_, count);
        break;
      case 'S':
        scroll_up(top_, bottom_, count);
        break;
      case 'T':
        scroll_down(top_, bottom_, count);
        break;
      case 'r':
        top_ = any && n[0] > 0 ? n[0] - 1 : 0;
        bottom_ = n.size() > 1 && n[1] > 0 ? n[1] - 1 : rows_ - 1;
        row_ = 0;
        column_ = 0;
        break;
      case 'b':
        for (int k = 0; k < count; ++k) print(last_);
        break;
      case 'm':
        graphics(n);
        break;
      default:
        break;
    }
  }

  void graphics(const std::vector<int>& n) {
    for (std::size_t k = 0; k < n.size(); ++k) {
      const int p = n[k];
      if (p == 0)
        pen_ = Cell{};
      else if (p == 7)
        pen_.reverse = true;
      else if (p == 27)
        pen_.reverse = false;
      else if (p >= 30 && p <= 37)
        pen_.foreground = p - 30;
      else if (p >= 90 && p <= 97)
        pen_.foreground = p - 90 + 8;
      else if (p == 39)
        pen_.foreground = -1;
      else if (p >= 40 && p <= 47)
        pen_.background = p - 40;
      else if (p >= 100 && p <= 107)
        pen_.background = p - 100 + 8;
      else if (p == 49)
        pen_.background = -1;
      else if ((p == 38 || p == 48) && k + 2 < n.size() && n[k + 1] == 5) {
        (p == 38 ? pen_.foreground : pen_.background) = n[k + 2];
        k += 2;
      } else if ((p == 38 || p == 48) && k + 4 < n.size() && n[k + 1] == 2) {
        k += 4;
      }
    }
  }

  int columns_, rows_, ambiguous_width_;
  std::vector<Cell> cells_;
  int column_ = 0, row_ = 0, saved_column_ = 0, saved_row_ = 0;
  int top_ = 0, bottom_;
  bool wrap_pending_ = false, shift_out_ = false, g0_line_drawing_ = false;
  Cell pen_;
  char32_t last_ = U' ';
};

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  const std::string input{std::istreambuf_iterator<char>(std::cin), {}};
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "screen" && argc == 5) {
    Terminal terminal(std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[2]));
    terminal.feed(input, false);
    terminal.print_screen();
    return 0;
  }
  if (mode == "lines" && argc == 4) {
    Terminal terminal(std::stoi(argv[2]), std::stoi(argv[3]), 1);
    terminal.feed(input, true);
    terminal.print_screen();
    return 0;
  }
  if (mode == "legible" && argc == 4) {
    Terminal terminal(200, 200, 1);
    terminal.feed(input, true);
    return terminal.illegible_cells(std::stoi(argv[2]), std::stoi(argv[3])) == 0 ? 0 : 1;
  }
  std::cerr << "usage: terminal_model screen WIDTH COLUMNS ROWS | lines COLUMNS ROWS |"
               " legible FG BG\n";
  return 2;
}
