#pragma once

#include <cstddef>

class ACE_Message_Block;

namespace tavlin {

// A data block of size bytes for a block whose references the network thread and the main thread
// hold at once (received bodies, sent frames). ACE counts a block's references under a lock only
// when it has one; this block has.
ACE_Message_Block* NewSharedBlock(size_t size);

}  // namespace tavlin
