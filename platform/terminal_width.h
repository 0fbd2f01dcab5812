// How many columns the terminal gives the East Asian "ambiguous" characters
// (box drawing, ○, ×, ※ ...): one in most set-ups, two in many Japanese
// ones. The terminal backend asks once at start (KZ_AMBIGUOUS_WIDTH=1 or 2
// decides instead) and, when they are two columns wide, lets each ambiguous
// double-byte character fill its two columns and draws the one-column frame
// cells with characters that stay one column wide: the terminal's
// line-drawing set where it is (tmux), plain - | + where even that is drawn
// wide (xterm -cjk_width).
//
//   terminal::WidthProbe probe = terminal::probe_widths(line, sequences, 250);
//   terminal::FrameStyle style = terminal::frame_style(probe.ambiguous_width,
//                                                      probe.line_drawing_width);
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::terminal {

// The terminal as the probe sees it: bytes out, and bytes in as they arrive.
class ProbeLine {
 public:
  virtual ~ProbeLine() = default;
  virtual void send(std::string_view bytes) = 0;
  // What arrived within the time-out; empty when nothing did.
  virtual std::string receive(int timeout_ms) = 0;
};

// Terminfo's sequences that the probe needs: entering and leaving the
// alternate screen (so that the shell's screen is never written on) and the
// cursor position report's question.
struct ProbeSequences {
  std::string enter_alternate_screen;
  std::string leave_alternate_screen;
  std::string ask_cursor_position;
};

struct WidthProbe {
  // Columns of an ambiguous character and of a line-drawing cell; 0 when the
  // terminal did not say.
  int ambiguous_width = 0;
  int line_drawing_width = 0;
  // The alternate-scroll mode as the terminal reported it (DECRQM: 1 set, 2
  // reset, 3 and 4 for good), 0 when it did not; leaving puts it back.
  int alternate_scroll = 0;
  // Bytes that arrived meanwhile and are no part of the answers (keys typed
  // at once): the key queue gets them back.
  std::string other_input;
};

// Asks the state of the alternate-scroll mode, writes an ambiguous character
// and a line-drawing cell on the alternate screen, asks after each where the
// cursor went, wipes both and leaves the alternate screen. Waits for the answers up to the
// time-out; an answer arriving later is a sequence the key reader drops. Nothing is sent to a
// terminal that lacks one of the sequences.
WidthProbe probe_widths(ProbeLine& line, const ProbeSequences& sequences, int timeout_ms);

enum class FrameStyle {
  unicode,       // ─ │ ╭ ╮ ╰ ╯
  line_drawing,  // the terminal's line-drawing set: square corners
  ascii,         // - | +
};

// How frames are drawn: in Unicode while ambiguous characters are one column
// wide (or nobody knows), else in the line-drawing set if it is known to be
// one column wide, else in ASCII.
FrameStyle frame_style(int ambiguous_width, int line_drawing_width);

// KZ_AMBIGUOUS_WIDTH: 1 or 2; nothing when unset or anything else.
std::optional<int> ambiguous_width_setting();

// Whether ambiguous characters are drawn two columns wide; the widths that
// the terminal library counts follow it.
void set_ambiguous_wide(bool wide);
bool ambiguous_wide();

}  // namespace platform::terminal
