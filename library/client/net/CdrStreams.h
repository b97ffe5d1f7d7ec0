#pragma once

// The stream set-up every record uses. Includes ACE: include it from .cpp files only.

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <cstddef>

namespace tavlin {

// Little-endian output stream, CDR 1.2, ACE's default first block.
class CdrOutput : public ACE_OutputCDR {
public:
    CdrOutput();
};

// Little-endian input stream, CDR 1.2, over a copy of bytes (aligned so that alignment counts
// from the first byte) or over a received block (shared, not copied).
class CdrInput : public ACE_InputCDR {
public:
    CdrInput(const char* data, size_t size);
    explicit CdrInput(const ACE_Message_Block* block);
};

}  // namespace tavlin
