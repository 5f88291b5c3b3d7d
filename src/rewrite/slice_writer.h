// Writing the output in slices of about a megabyte of input each, shared
// out between threads and handed to the sink in order; an input larger than
// the memory is gathered in large windows, each in one pass over the input.
#pragma once

#include <string_view>

#include "rewrite/record_index.h"

namespace gedcom::engine {

NormaliseSummary WriteNormalised(std::string_view in, Index& ix, OutputSink& sink, ProgressObserver* observer,
                                 const EngineOptions& options);

}  // namespace gedcom::engine
