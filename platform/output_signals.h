// The signals that a write can raise. A reader that goes away (SIGPIPE) or a
// file-size limit (SIGXFSZ) would otherwise end the program in the middle of
// whatever it was doing, a maintenance run or a save included; ignored, they
// make that one write fail (EPIPE, EFBIG), and the caller handles the failure
// as it handles a full disk.
#pragma once

namespace platform {

// Call first in main, before anything is written.
void ignore_output_signals();

}  // namespace platform

namespace platform {

// A program without a terminal that must not stop half-way holds the ending
// signals (SIGINT, SIGTERM, SIGHUP) back for the rest of its run: its work
// then finishes (or rolls itself back) as it would, and the program asks at
// the end whether one came.
void hold_ending_signals();
// The ending signal that came while they were held, or 0.
int pending_ending_signal();

}  // namespace platform
