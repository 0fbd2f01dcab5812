// The terminal backend on ncursesw. It only renders: every row it paints comes
// from the virtual screen's cells, so a resize or any doubt is answered by
// repainting everything.
#define NCURSES_WIDECHAR 1
#include "platform/terminal_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <string>

#include "platform/encoding.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_type.h"
#include "platform/terminal_width.h"

namespace platform {

namespace {

long monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// PC-9801 colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 yellow, 7 white) as curses colours.
constexpr short curses_colours[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What a single-byte cell shows.
wchar_t single_byte_glyph(unsigned char byte) {
  switch (byte) {
    case frame_horizontal:
      return L'─';
    case frame_vertical:
      return L'│';
    case frame_top_left:
      return L'╭';
    case frame_top_right:
      return L'╮';
    case frame_bottom_left:
      return L'╰';
    case frame_bottom_right:
      return L'╯';
    default:
      break;
  }
  if (byte >= 0x20 && byte <= 0x7E) return static_cast<wchar_t>(byte);
  if (byte >= 0xA1 && byte <= 0xDF) return static_cast<wchar_t>(0xFF61 + (byte - 0xA1));
  return L' ';
}

// The frame cell's letter in the terminal's line-drawing set, or 0. Its
// corners are square.
char line_drawing_letter(unsigned char byte) {
  switch (byte) {
    case frame_horizontal:
      return 'q';
    case frame_vertical:
      return 'x';
    case frame_top_left:
      return 'l';
    case frame_top_right:
      return 'k';
    case frame_bottom_left:
      return 'm';
    case frame_bottom_right:
      return 'j';
    default:
      return 0;
  }
}

// A frame cell in plain ASCII, narrow in every terminal.
wchar_t ascii_frame(unsigned char byte) {
  if (byte == frame_horizontal) return L'-';
  if (byte == frame_vertical) return L'|';
  return L'+';
}

// The Unicode character of a double-byte Shift-JIS code; '?' when code page
// 932 has none.
wchar_t double_byte_glyph(std::uint16_t code) {
  const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  const std::string utf8 = sjis_to_utf8(std::string_view(bytes, 2));
  std::mbstate_t state{};
  wchar_t character = L'?';
  const std::size_t used = std::mbrtowc(&character, utf8.data(), utf8.size(), &state);
  if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) return L'?';
  return character;
}

// Giving the terminal back when a signal ends the program. The handler only
// writes bytes prepared at start-up and restores the terminal's saved modes,
// both safe in a signal handler; the signals are held back while the backend
// talks to ncurses, so they never cut an escape sequence in half.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT};

struct GiveBack {
  int descriptor = -1;
  termios modes{};
  char bytes[256] = {};
  std::size_t length = 0;
  struct sigaction previous[3] = {};
};
GiveBack give_back;

void give_back_and_end(int signal_number) {
  if (give_back.descriptor >= 0) {
    [[maybe_unused]] ssize_t written =
        ::write(give_back.descriptor, give_back.bytes, give_back.length);
    tcsetattr(give_back.descriptor, TCSADRAIN, &give_back.modes);
  }
  // End as the signal would have without the handler.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : ending_signals) sigaddset(&set, signal_number);
  return set;
}

// Holds the ending signals back for its lifetime.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = ending_signal_set();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The terminal modes the program changes beyond what terminfo knows:
// bracketed paste on (pasted text is told apart from typed keys), the
// alternate-scroll mode off (a wheel would otherwise arrive as cursor keys) and
// saved first, so that leaving puts back what the terminal had.
constexpr char private_modes_on[] = "\x1B[?1007s\x1B[?1007l\x1B[?2004h";

// What leaving sends for them: bracketed paste off, the alternate-scroll mode
// restored from its saved state and, as not every terminal saves modes, set
// or reset as the terminal reported it at start, where it did.
std::string private_modes_off(int alternate_scroll) {
  std::string bytes = "\x1B[?2004l\x1B[?1007r";
  if (alternate_scroll == 1 || alternate_scroll == 3) bytes += "\x1B[?1007h";
  if (alternate_scroll == 2 || alternate_scroll == 4) bytes += "\x1B[?1007l";
  return bytes;
}

void append_give_back(const char* sequence) {
  const std::size_t length = std::strlen(sequence);
  if (give_back.length + length > sizeof give_back.bytes) return;
  std::memcpy(give_back.bytes + give_back.length, sequence, length);
  give_back.length += length;
}

// What endwin sends, as far as it matters here: attributes off, the cursor
// shown, the keypad's own mode off, the alternate screen left; and the
// program's own modes put back.
void prepare_give_back(int descriptor, const termios& modes, const std::string& modes_off) {
  give_back.descriptor = descriptor;
  give_back.modes = modes;
  give_back.length = 0;
  append_give_back(modes_off.c_str());
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    const char* sequence = tigetstr(name);
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
    append_give_back(sequence);
  }
  struct sigaction action {};
  action.sa_handler = give_back_and_end;
  action.sa_mask = ending_signal_set();
  for (int signal_number : ending_signals) sigaction(signal_number, &action, nullptr);
}

void forget_give_back() {
  for (std::size_t i = 0; i < std::size(ending_signals); ++i)
    sigaction(ending_signals[i], &give_back.previous[i], nullptr);
  give_back.descriptor = -1;
}

void write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// True when the terminal has hung up or its input has ended, so that no key
// can ever arrive: a read would return nothing at once, again and again.
bool terminal_gone(int descriptor) {
  pollfd watch{descriptor, POLLIN, 0};
  const int ready = poll(&watch, 1, 0);
  if (ready < 0) return errno != EINTR;
  if (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  if (!(watch.revents & POLLIN)) return false;
  int waiting = 0;
  return ioctl(descriptor, FIONREAD, &waiting) != 0 || waiting == 0;
}

// The terminal for the width probe: the descriptor, written and read directly
// before ncurses takes it.
class DescriptorLine : public terminal::ProbeLine {
 public:
  explicit DescriptorLine(int descriptor) : descriptor_(descriptor) {}
  void send(std::string_view bytes) override { write_all(descriptor_, bytes); }
  std::string receive(int timeout_ms) override {
    pollfd watch{descriptor_, POLLIN, 0};
    if (poll(&watch, 1, timeout_ms) <= 0 || !(watch.revents & POLLIN)) return {};
    char bytes[64];
    const ssize_t got = ::read(descriptor_, bytes, sizeof bytes);
    return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
  }

 private:
  int descriptor_;
};

// What the start learns of the terminal.
struct TerminalFacts {
  terminal::FrameStyle frame_style = terminal::FrameStyle::unicode;
  int alternate_scroll = 0;
  std::string typed_meanwhile;
};

// How the terminal draws ambiguous characters and its line-drawing set: the
// ambiguous width as KZ_AMBIGUOUS_WIDTH says, else as the terminal answers
// the probe; the line-drawing width and the alternate-scroll mode always from
// the probe, which is spared only when the setting says one column (frames
// are then Unicode anyway). The probe runs in raw mode, so that the answers
// are neither echoed nor held back for a line end (ncurses keeps the mode raw
// from there on).
TerminalFacts learn_terminal(int descriptor, const termios& shell_modes) {
  constexpr int probe_timeout_ms = 250;
  const std::optional<int> setting = terminal::ambiguous_width_setting();
  terminal::WidthProbe probe;
  if (setting != 1) {
    termios raw_modes = shell_modes;
    raw_modes.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw_modes.c_iflag &= ~(IXON | ICRNL);
    raw_modes.c_cc[VMIN] = 1;
    raw_modes.c_cc[VTIME] = 0;
    tcsetattr(descriptor, TCSANOW, &raw_modes);
    DescriptorLine line(descriptor);
    probe = terminal::probe_widths(line, terminal::probe_sequences(descriptor), probe_timeout_ms);
  }
  const int ambiguous_width = setting ? *setting : probe.ambiguous_width;
  terminal::set_ambiguous_wide(ambiguous_width == 2);
  TerminalFacts facts;
  facts.frame_style = terminal::frame_style(ambiguous_width, probe.line_drawing_width);
  facts.alternate_scroll = probe.alternate_scroll;
  facts.typed_meanwhile = std::move(probe.other_input);
  // ncurses would draw the line-drawing set in Unicode where terminfo doubts
  // it works with UTF-8 (tmux, screen); here it is known to work.
  if (facts.frame_style == terminal::FrameStyle::line_drawing)
    setenv("NCURSES_NO_UTF8_ACS", "0", 1);
  return facts;
}

}  // namespace

struct TerminalBackend::State {
  SCREEN* terminal = nullptr;
  termios shell_modes{};
  terminal::FrameStyle frame_style = terminal::FrameStyle::unicode;
  std::string modes_off;  // what leaving sends for the modes the program changed
  std::FILE* input = nullptr;
  std::FILE* output = nullptr;
  bool colours = false;
  bool bright_colours = false;  // 16 colours: bright ones are colours 8-15
  std::map<int, short> pairs;   // fg | bg << 4 -> pair number
  short next_pair = 1;
  bool repaint_all = true;
  // The part of the screen shown when the terminal has fewer rows than it.
  int first_row = 1;
  int shown_rows = 0;
  int cursor_column = -1, cursor_row = -1;
  bool cursor_shown = false;

  attr_t attributes(std::uint16_t attribute, short& pair);
};

attr_t TerminalBackend::State::attributes(std::uint16_t attribute, short& pair) {
  attr_t result = A_NORMAL;
  if (attribute & 0x100) result |= A_BLINK;
  if (attribute & 0x200) result |= A_REVERSE;
  if (attribute & 0x400) result |= A_UNDERLINE;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x0F;
  pair = 0;
  if (!colours) {
    if (foreground >= 8) result |= A_BOLD;
    return result;
  }
  const int key = foreground | background << 4;
  auto found = pairs.find(key);
  if (found == pairs.end()) {
    short fg = curses_colours[foreground & 7];
    short bg = curses_colours[background & 7];
    if (bright_colours) {
      if (foreground >= 8) fg = static_cast<short>(fg + 8);
      if (background >= 8) bg = static_cast<short>(bg + 8);
    }
    short number = 0;
    if (next_pair < COLOR_PAIRS && init_pair(next_pair, fg, bg) == OK) number = next_pair++;
    found = pairs.emplace(key, number).first;
  }
  pair = found->second;
  if (foreground >= 8 && !bright_colours) result |= A_BOLD;
  return result;
}

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
  const int descriptor = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (descriptor < 0) {
    error = "端末がありません。端末から起動してください。\n";
    return nullptr;
  }
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col < minimum_columns ||
      size.ws_row < minimum_rows) {
    ::close(descriptor);
    error = "端末が小さすぎます。80桁×20行以上の端末で起動してください。\n";
    return nullptr;
  }
  switch (terminal::check_terminal_type(descriptor)) {
    case terminal::TypeCheck::usable:
      break;
    case terminal::TypeCheck::unknown:
      ::close(descriptor);
      error = "この端末の種類 (TERM) には対応していません。\n";
      return nullptr;
    case terminal::TypeCheck::cannot_address_cursor: {
      ::close(descriptor);
      const char* type = std::getenv("TERM");
      error = "この端末はカーソルを動かせません (TERM=" + std::string(type ? type : "") +
              ")。全画面の端末で起動してください。\n";
      return nullptr;
    }
  }
  termios shell_modes{};
  tcgetattr(descriptor, &shell_modes);
  // The program's own handling of the ending signals, put back at the end
  // (ncurses installs handlers of its own while it sets up).
  for (std::size_t i = 0; i < std::size(ending_signals); ++i)
    sigaction(ending_signals[i], nullptr, &give_back.previous[i]);

  // Wide characters need a UTF-8 locale; the programs' own texts stay
  // Shift-JIS and are converted cell by cell.
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  const TerminalFacts facts = learn_terminal(descriptor, shell_modes);
  const std::string& typed_meanwhile = facts.typed_meanwhile;

  auto state = std::make_unique<State>();
  state->frame_style = facts.frame_style;
  state->modes_off = private_modes_off(facts.alternate_scroll);
  state->shell_modes = shell_modes;
  state->input = fdopen(descriptor, "r");
  state->output = fdopen(dup(descriptor), "w");
  if (state->input == nullptr || state->output == nullptr) {
    if (state->input != nullptr) std::fclose(state->input);
    if (state->output != nullptr) std::fclose(state->output);
    tcsetattr(descriptor, TCSADRAIN, &shell_modes);
    error = "端末を開けません。\n";
    return nullptr;
  }
  SignalsHeld held;
  state->terminal = newterm(nullptr, state->output, state->input);
  if (state->terminal == nullptr) {
    tcsetattr(descriptor, TCSADRAIN, &shell_modes);
    std::fclose(state->input);
    std::fclose(state->output);
    error = "この端末の種類 (TERM) には対応していません。\n";
    return nullptr;
  }
  set_term(state->terminal);
  for (auto byte = typed_meanwhile.rbegin(); byte != typed_meanwhile.rend(); ++byte)
    ungetch(static_cast<unsigned char>(*byte));
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  // NO_COLOR (whatever its value) asks for no colours; reverse, underline and
  // blink stay, so the selection still shows. In colour the screen is black
  // as the PC-9801's was, whatever the terminal's own background: every cell
  // has an explicit background, the blank ones too.
  if (std::getenv("NO_COLOR") == nullptr && has_colors() && start_color() == OK) {
    state->colours = true;
    state->bright_colours = COLORS >= 16;
    short pair = 0;
    bkgdset(state->attributes(0x07, pair) | COLOR_PAIR(pair));
  }
  terminal::learn_modified_keys();
  terminal::learn_paste_marks();
  curs_set(0);
  std::fflush(state->output);
  write_all(descriptor, private_modes_on);
  prepare_give_back(descriptor, shell_modes, state->modes_off);
  return std::unique_ptr<TerminalBackend>(new TerminalBackend(std::move(state), size.ws_row));
}

TerminalBackend::TerminalBackend(std::unique_ptr<State> state, int rows)
    : state_(std::move(state)), rows_(rows) {}

TerminalBackend::~TerminalBackend() {
  SignalsHeld held;
  set_term(state_->terminal);
  curs_set(1);
  endwin();
  std::fflush(state_->output);
  write_all(fileno(state_->output), state_->modes_off);
  // ncurses puts back the modes it found, which the width probe had made raw.
  tcsetattr(fileno(state_->output), TCSADRAIN, &state_->shell_modes);
  forget_give_back();
  delscreen(state_->terminal);
  std::fclose(state_->input);
  std::fclose(state_->output);
}

bool TerminalBackend::is_usable_size() const {
  return COLS >= minimum_columns && LINES >= minimum_rows;
}

int TerminalBackend::shown_rows() const {
  return LINES >= rows_ ? rows_ : LINES - 1;
}

// The first screen row shown in a terminal with fewer rows than the screen:
// the part shown moves only as far as it must to show the active window (the
// region), or the cursor's row when the window is taller than the part.
int TerminalBackend::first_row_in_view(const Screen& screen, int shown) const {
  const Rectangle& region = screen.region();
  int top = region.top, bottom = region.bottom;
  if (region.empty() || region.height() > shown)
    top = bottom = std::clamp(screen.screen_cursor_row(), 1, rows_);
  int first = state_->first_row;
  if (bottom > first + shown - 1) first = bottom - shown + 1;
  if (top < first) first = top;
  return std::clamp(first, 1, rows_ - shown + 1);
}

// In place of a screen that no longer fits: one line, cut to the terminal,
// until the terminal is large enough again; then everything is repainted.
void TerminalBackend::show_too_small() {
  const std::wstring notice =
      L"端末が小さすぎます。80桁×" + std::to_wstring(rows_) + L"行以上に広げてください。";
  erase();
  put_notice(0, notice, A_NORMAL);
  curs_set(0);
  state_->cursor_shown = false;
  state_->repaint_all = true;
  refresh();
}

// A line of the backend's own at a terminal row, cut to the terminal's width.
void TerminalBackend::put_notice(int terminal_row, const std::wstring& notice, attr_t attributes) {
  std::size_t fits = 0;
  for (int used = 0; fits < notice.size(); ++fits) {
    used += std::max(wcwidth(notice[fits]), 1);
    if (used > COLS) break;
  }
  move(terminal_row, 0);
  clrtoeol();
  attrset(attributes);
  mvaddnwstr(terminal_row, 0, notice.c_str(), static_cast<int>(fits));
  attrset(A_NORMAL);
}

void TerminalBackend::paint_row(const Screen& screen, int row, int terminal_row) {
  const int columns = std::min(Screen::columns, COLS);
  for (int column = 1; column <= columns; ++column) {
    const Cell here = screen.cell(column, row);
    short pair = 0;
    const attr_t attributes = state_->attributes(here.attribute, pair);
    auto put = [&](int at, wchar_t character, attr_t extra = A_NORMAL) {
      const wchar_t text[2] = {character, L'\0'};
      cchar_t cell;
      setcchar(&cell, text, attributes | extra, pair, nullptr);
      mvadd_wch(terminal_row, at - 1, &cell);
    };
    const Cell next = screen.cell(column + 1, row);
    if (here.is_left_half() && column < Screen::columns && next.is_right_half() &&
        next.double_byte_code() == here.double_byte_code()) {
      const wchar_t character = double_byte_glyph(here.double_byte_code());
      const int width = wcwidth(character);
      if (width == 2 && column + 1 <= columns) {
        put(column, character);
      } else {
        // Shown one column wide (○, ×, ← ...) or not at all: the character
        // and a blank keep the PC-9801 columns.
        put(column, width == 1 ? character : L'?');
        if (column + 1 <= columns) put(column + 1, L' ');
      }
      ++column;
      continue;
    }
    if (here.is_left_half() || here.is_right_half()) {
      put(column, L' ');
      continue;
    }
    const auto byte = static_cast<unsigned char>(here.character);
    // Frames drawn with ambiguous characters two columns wide would tear.
    const char letter = line_drawing_letter(byte);
    if (letter != 0 && state_->frame_style == terminal::FrameStyle::line_drawing)
      put(column, static_cast<wchar_t>(letter), A_ALTCHARSET);
    else if (letter != 0 && state_->frame_style == terminal::FrameStyle::ascii)
      put(column, ascii_frame(byte));
    else
      put(column, single_byte_glyph(byte));
  }
}

void TerminalBackend::render(Screen& screen) {
  SignalsHeld held;
  set_term(state_->terminal);
  if (!is_usable_size()) {
    show_too_small();
    return;
  }
  const int shown = shown_rows();
  const int first = first_row_in_view(screen, shown);
  if (first != state_->first_row || shown != state_->shown_rows) {
    state_->first_row = first;
    state_->shown_rows = shown;
    state_->repaint_all = true;
  }
  bool painted = false;
  if (state_->repaint_all) {
    state_->repaint_all = false;
    screen.mark_all_changed();
    clearok(curscr, TRUE);
    erase();
    if (shown < rows_) {
      const int hidden = rows_ - shown;
      put_notice(LINES - 1,
                 L"端末が小さいため、画面の " + std::to_wstring(hidden) + L" 行が隠れています",
                 A_REVERSE);
    }
  }
  for (int row = first; row < first + shown; ++row) {
    if (!screen.row_changed(row)) continue;
    painted = true;
    paint_row(screen, row, row - first);
  }
  screen.clear_changes();

  const bool shown_cursor = screen.cursor_shape() == CursorShape::normal;
  const int cursor_column = std::min(screen.screen_cursor_column(), Screen::columns);
  const int cursor_row = screen.screen_cursor_row() - first + 1;
  if (!painted && shown_cursor == state_->cursor_shown && cursor_column == state_->cursor_column &&
      cursor_row == state_->cursor_row)
    return;
  state_->cursor_shown = shown_cursor;
  state_->cursor_column = cursor_column;
  state_->cursor_row = cursor_row;
  if (shown_cursor && cursor_row >= 1 && cursor_row <= shown && cursor_column <= COLS) {
    move(cursor_row - 1, cursor_column - 1);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

std::optional<InputEvent> TerminalBackend::wait_input(int timeout_ms) {
  set_term(state_->terminal);
  const long deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    const long left = deadline - monotonic_ms();
    timeout(static_cast<int>(std::max(left, 0L)));
    wint_t character = 0;
    const int kind = get_wch(&character);
    if (kind == ERR) {
      end_if_terminal_gone();
      return std::nullopt;
    }
    std::optional<InputEvent> event;
    if (kind == KEY_CODE_YES) {
      if (character == KEY_RESIZE) {
        state_->repaint_all = true;
        return std::nullopt;  // the caller's next render repaints
      }
      if (terminal::is_paste_start(static_cast<int>(character)))
        event = read_paste();
      else if (character == KEY_MOUSE)
        skip_mouse_report();
      else
        event = terminal::event_for_key_code(static_cast<int>(character));
    } else if (character == 0x1B && skip_unknown_sequence()) {
      // A report or answer of the terminal, no key.
    } else {
      event = terminal::event_for_typed(static_cast<wchar_t>(character));
    }
    // While the screen does not fit, keys are not taken: the operator
    // cannot see what they would answer.
    if (event && is_usable_size()) return event;
    if (left <= 0) return std::nullopt;
  }
}

// A hang-up or the end of input ends the program as SIGHUP does: nothing is
// saved, the terminal gets back what can still reach it, the home's lock goes
// with the process.
void TerminalBackend::end_if_terminal_gone() {
  if (terminal_gone(fileno(state_->input))) give_back_and_end(SIGHUP);
}

// Reads pasted text up to the paste's end mark. Only a text field takes it
// (the keyboard BIOS view drops text without a key), so a paste never acts as
// keys; a paste whose end mark does not come ends after a short wait.
std::optional<InputEvent> TerminalBackend::read_paste() {
  constexpr std::size_t longest_kept = 1024;
  std::wstring pasted;
  for (;;) {
    timeout(paste_wait_ms);
    wint_t character = 0;
    const int kind = get_wch(&character);
    if (kind == ERR) {
      end_if_terminal_gone();
      break;
    }
    if (kind == KEY_CODE_YES) {
      if (terminal::is_paste_end(static_cast<int>(character))) break;
      if (character == KEY_RESIZE) state_->repaint_all = true;
      continue;
    }
    if (pasted.size() < longest_kept) pasted += static_cast<wchar_t>(character);
  }
  std::string text = terminal::pasted_text(pasted);
  if (text.empty()) return std::nullopt;
  return InputEvent{key::none, 0, std::move(text)};
}

// The rest of a mouse report whose start ncurses took as its mouse key: the
// button and position bytes of the classic form, or the parameters of the
// extended one up to its final M or m.
void TerminalBackend::skip_mouse_report() {
  timeout(sequence_wait_ms);
  wint_t character = 0;
  if (get_wch(&character) == ERR) return;
  if (character == L'<') {
    while (get_wch(&character) != ERR && character != L'M' && character != L'm') {
    }
    return;
  }
  skip_characters(2);
}

void TerminalBackend::skip_characters(int count) {
  timeout(sequence_wait_ms);
  wint_t character = 0;
  for (int i = 0; i < count && get_wch(&character) != ERR; ++i) {
  }
}

// After an ESC: a control sequence that is no key ncurses knows (a mouse
// report, an answer of the terminal, a key without a PC-9801 counterpart) is
// read to its final byte and dropped, true; otherwise the ESC is the key.
bool TerminalBackend::skip_unknown_sequence() {
  timeout(0);
  wint_t character = 0;
  const int kind = get_wch(&character);
  if (kind == ERR) return false;
  if (kind == KEY_CODE_YES || character != L'[') {
    if (kind == KEY_CODE_YES)
      ungetch(static_cast<int>(character));
    else
      unget_wch(character);
    return false;
  }
  timeout(sequence_wait_ms);
  bool any_parameter = false;
  while (get_wch(&character) != ERR) {
    if (character >= 0x40 && character <= 0x7E) {
      // The classic mouse report: three bytes of button and position follow.
      if (character == L'M' && !any_parameter) skip_characters(3);
      return true;
    }
    if (character < 0x20 || character > 0x3F) break;  // not a control sequence after all
    any_parameter = true;
  }
  return true;
}

long TerminalBackend::free_memory_kib() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  long value = 0;
  std::string unit;
  while (meminfo >> name >> value >> unit) {
    if (name == "MemAvailable:") return std::min(value, 999999L);
  }
  return 0;
}

}  // namespace platform
