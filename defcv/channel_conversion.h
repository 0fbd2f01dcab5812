// Mode C: CHANNEL.DEF (ten blocks of positional lines) to CHANNEL.BIN and back.
#pragma once

#include <string>

#include "defcv/converter.h"
#include "store/channel_record.h"

namespace defcv {

// Runs the conversion in the direction of the options; returns the exit code.
int run_channel_conversion(Converter& converter);

// The commented CHANNEL.DEF text of channels 1-10, with "\n" line ends.
std::string channel_definition_text(const store::ChannelRecords& channels);

}  // namespace defcv
