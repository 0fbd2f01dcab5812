// The full-screen face of a maintenance run: each step's progress is a
// StepProgress window, an error or a notice is a box that waits for a key,
// with the texts the screens have always shown.
#pragma once

#include <memory>

#include "maint/engine/maintenance_report.h"
#include "maint/step_progress.h"
#include "toolkit/toolkit.h"

namespace maint {

class ScreenReport : public engine::Reporter {
 public:
  explicit ScreenReport(toolkit::Toolkit& toolkit) : toolkit_(toolkit) {}
  void begin(std::string_view title, std::int64_t total) override;
  void set_total(std::int64_t total) override;
  void step(std::int64_t done) override;
  void end() override;
  void notice(const engine::Message& message) override;
  void error(const engine::Message& message) override;

 private:
  toolkit::Toolkit& toolkit_;
  std::unique_ptr<StepProgress> progress_;
};

}  // namespace maint
