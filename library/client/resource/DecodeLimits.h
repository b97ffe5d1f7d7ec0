#pragma once

#include "library/xparser/XParser.h"

namespace tavlin {

struct ClientOptions;

// The bounds on what the client decodes from files, from the options: the largest picture (every
// picture decoder of the process) and what one X file may hold.
void ApplyPictureLimit(const ClientOptions& options);
XP::XParser::Limits XFileLimits(const ClientOptions& options);

}  // namespace tavlin
