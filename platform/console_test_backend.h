// The test backend: no terminal, a scripted queue of key events. When the
// script runs out a wait passes without a key; after a number of such waits in
// a row (a program waiting for a key the script never gives) the backend
// throws ScriptExhausted, so that a test fails instead of hanging.
//
//   auto backend = std::make_unique<platform::TestBackend>(25);
//   platform::TestBackend& keys = *backend;
//   platform::Console console(std::move(backend));
//   keys.push_key(platform::key::down);
//   keys.push_text("ABC");
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/console_backend.h"

namespace platform {

class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the key script ran out while a key was awaited") {}
};

class TestBackend : public ConsoleBackend {
 public:
  explicit TestBackend(int rows = 25) : rows_(rows) {}

  int rows() const override { return rows_; }
  int start_column() const override { return start_column_; }
  int start_row() const override { return start_row_; }
  void set_start_cursor(int column, int row) {
    start_column_ = column;
    start_row_ = row;
  }

  void render(Screen& screen) override;
  std::optional<InputEvent> wait_input(int timeout_ms) override;
  long free_memory_kib() override { return free_memory_kib_; }
  void set_free_memory_kib(long kib) { free_memory_kib_ = kib; }

  // The script, played in order.
  void push_key(std::uint8_t key_number, std::uint8_t shift_bits = 0);
  void push_event(InputEvent event);
  // Typed Shift-JIS text, one event per character.
  void push_text(std::string_view sjis);
  // Waits that pass without a key.
  void push_timeouts(int count = 1);

  std::size_t pending() const { return script_.size(); }
  int renders() const { return renders_; }
  // Empty waits in a row after which ScriptExhausted is thrown.
  void set_idle_limit(int waits) { idle_limit_ = waits; }

 private:
  int rows_;
  int start_column_ = 1, start_row_ = 1;
  long free_memory_kib_ = 512;
  std::deque<std::optional<InputEvent>> script_;
  int renders_ = 0;
  int idle_waits_ = 0;
  int idle_limit_ = 100;
};

// A screen row as UTF-8, for readable comparisons and failure messages.
std::string row_utf8(const Screen& screen, int row);

}  // namespace platform
