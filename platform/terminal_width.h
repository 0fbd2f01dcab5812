// How many columns the terminal gives the East Asian "ambiguous" characters
// (box drawing, ○, ×, ※ ...): one in most set-ups, two in many Japanese
// ones. The terminal backend asks once at start (KZ_AMBIGUOUS_WIDTH=1 or 2
// decides instead) and, when they are two columns wide, draws frames with the
// terminal's line-drawing set and lets each ambiguous double-byte character
// fill its two columns.
//
//   terminal::ProbeLine& line = ...;  // the terminal, raw, on the alternate screen's sequences
//   const terminal::WidthProbe probe = terminal::probe_ambiguous_width(line, sequences, 200);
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
  int ambiguous_width = 1;
  // Bytes that arrived meanwhile and are no part of the answer (keys typed
  // at once): the key queue gets them back.
  std::string other_input;
};

// Writes one ambiguous character on the alternate screen, asks where the
// cursor went, wipes the character and leaves the alternate screen. A
// terminal that does not answer within the time-out (or lacks a sequence)
// counts as one column; an answer arriving later is a sequence the key reader
// drops.
WidthProbe probe_ambiguous_width(ProbeLine& line, const ProbeSequences& sequences, int timeout_ms);

// KZ_AMBIGUOUS_WIDTH: 1 or 2; nothing when unset or anything else.
std::optional<int> ambiguous_width_setting();

// Whether ambiguous characters are drawn two columns wide; the widths that
// the terminal library counts follow it.
void set_ambiguous_wide(bool wide);
bool ambiguous_wide();

}  // namespace platform::terminal
