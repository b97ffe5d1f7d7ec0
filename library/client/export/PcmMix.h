#pragma once

namespace tavlin {

class ByteBuff;
class VectorBuff;

// Mixes two channel caches of 16-bit signed little-endian PCM into block, sample by sample from
// their read positions: the plain sum, clipped to the 16-bit range; a cache that has run out
// adds silence. Fills the block two bytes at a time (an odd last byte is zero).
void MixPcm16(VectorBuff& first, VectorBuff& second, ByteBuff& block);

}  // namespace tavlin
