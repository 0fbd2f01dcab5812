// The progress window of one long step of a maintenance run: placed at a fixed
// place (column 12, line 18 unless told otherwise), titled with the step's
// name, drawn when made and closed when it goes out of scope, so that every
// way out of a step closes it.
//
//   maint::StepProgress progress(tk, "ヘッダ移動", records);
//   for (long p = 0; p < records; ++p) { progress.step(p); ... }
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/progress_window.h"

namespace maint {

class StepProgress {
 public:
  StepProgress(toolkit::Toolkit& toolkit, std::string_view title, std::int64_t total, int x = 12,
               int y = 18);
  ~StepProgress();
  StepProgress(const StepProgress&) = delete;
  StepProgress& operator=(const StepProgress&) = delete;

  // For a step that learns its total only once its files are open.
  void set_total(std::int64_t total);
  void step(std::int64_t value);
  void close();

 private:
  toolkit::ProgressWindow window_;
};

}  // namespace maint
