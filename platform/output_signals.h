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
