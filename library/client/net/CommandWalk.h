#pragma once

#include <cstdint>
#include <functional>

class ACE_InputCDR;
class ACE_Message_Block;

namespace tavlin {

// Walks the commands of one frame body: reads each 16-bit code and lets onCommand read exactly that
// command's payload from the same stream (alignment counted from the body start). Stops with
// "extract data error " and the pair for cmd when a code cannot be read (the stream ended inside it
// or a payload read failed).
void WalkCommands(const ACE_Message_Block& body, const std::function<void(uint16_t, ACE_InputCDR&)>& onCommand);

}  // namespace tavlin
