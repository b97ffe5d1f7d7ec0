#pragma once

class ACE_Message_Block;
class ACE_OutputCDR;

namespace tavlin {

// Puts the 4-byte little-endian length in front of a body. The packet owns the frame it built last.
class OutputPacket {
public:
    OutputPacket() = default;
    ~OutputPacket();
    OutputPacket(const OutputPacket&) = delete;
    OutputPacket& operator=(const OutputPacket&) = delete;

    // Frames the body chain that starts at body (null is an empty body): one contiguous block.
    ACE_Message_Block* Pack(const ACE_Message_Block* body);
    ACE_Message_Block* Pack(const ACE_OutputCDR& body);

private:
    ACE_Message_Block* mFrame = nullptr;
};

}  // namespace tavlin
