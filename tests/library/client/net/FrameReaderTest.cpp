/*
 * Checks the framing of the network stream: four bytes of little-endian body length, then the
 * body. OutputPacket builds such frames, and FrameReader cuts a byte stream back into bodies
 * however the bytes happen to be split, passing each finished body to a callback that takes over
 * its reference. The tests cover split points, the length limit, exact frame bytes, and reference
 * counts changed from two threads.
 */
#include "library/client/net/FrameReader.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <thread>
#include <vector>

#include "library/client/net/CdrCoding.h"
#include "library/client/net/CdrStreams.h"
#include "library/client/net/OutputPacket.h"

namespace tavlin {
namespace {

// The frame's bytes are copied out while the packet that made it is still alive. The block is one
// byte larger than the body so that an empty body still gets a block with storage.
std::string Frame(const std::string& body) {
    OutputPacket packet;
    ACE_Message_Block block(body.size() + 1);
    block.copy(body.data(), body.size());
    ACE_Message_Block* frame = packet.Pack(&block);
    return std::string(frame->rd_ptr(), frame->length());
}

// Feeds the stream in pieces that end at the given offsets, which must be ascending, and then
// feeds the rest. ok ends up true only if each piece was accepted.
std::vector<std::string> FeedInPieces(const std::string& stream, const std::vector<size_t>& cuts, bool* ok) {
    FrameReader reader;
    std::vector<std::string> bodies;
    size_t begin = 0;
    *ok = true;
    auto collect = [&](ACE_Message_Block* body) {
        bodies.emplace_back(body->rd_ptr(), body->length());
        body->release();
    };
    // Feed stands left of the && so that it runs even after an earlier failure; the other way
    // round, the remaining pieces would be skipped.
    for (size_t cut : cuts) {
        *ok = reader.Feed(stream.data() + begin, cut - begin, collect) && *ok;
        begin = cut;
    }
    *ok = reader.Feed(stream.data() + begin, stream.size() - begin, collect) && *ok;
    return bodies;
}

TEST(FrameReaderTest, FrameSplitAtEveryByteGivesTheSameBodies) {
    // Chosen for the awkward cases: an empty body, a body with a zero byte in it, and one of 300
    // bytes, whose length fills more than one length byte.
    const std::vector<std::string> bodies{"hello", "", std::string("\x04\x00", 2), std::string(300, 'q')};
    std::string stream;
    for (const auto& body : bodies) stream += Frame(body);
    // Both ends are included, so the first and last rounds feed one empty piece. The stream is 16
    // length bytes plus 307 body bytes, which makes 324 cuts.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        bool ok = false;
        EXPECT_EQ(FeedInPieces(stream, {cut}, &ok), bodies) << "cut at " << cut;
        EXPECT_TRUE(ok);
    }
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < stream.size(); ++i) everyByte.push_back(i);
    bool ok = false;
    EXPECT_EQ(FeedInPieces(stream, everyByte, &ok), bodies);
}

TEST(FrameReaderTest, LengthLimitIsInclusive) {
    FrameReader accepted;
    // Little-endian 0x00100000, or 1048576, which is exactly kMaxFrameBody.
    const unsigned char largest[4] = {0x00, 0x00, 0x10, 0x00};
    // The direct way in: write at WritePtr, then tell Commit how many bytes were written. Wanted
    // then gives the size of the body still to come.
    std::memcpy(accepted.WritePtr(), largest, 4);
    EXPECT_EQ(accepted.Commit(4), FrameReader::Result::NeedMore);
    EXPECT_EQ(accepted.Wanted(), kMaxFrameBody);

    FrameReader refused;
    const unsigned char tooLarge[4] = {0x01, 0x00, 0x10, 0x00};
    std::memcpy(refused.WritePtr(), tooLarge, 4);
    EXPECT_EQ(refused.Commit(4), FrameReader::Result::Refused);
    EXPECT_EQ(refused.RefusedLength(), 1048577u);
    EXPECT_EQ(refused.Wanted(), 0u);
    // Refusal is final for a reader: it wants no more bytes, and feeding it again fails.
    bool ok = refused.Feed("abc", 3, [](ACE_Message_Block* body) { body->release(); });
    EXPECT_FALSE(ok);
}

TEST(FrameReaderTest, PackingGivesLengthThenBody) {
    EXPECT_EQ(Frame(""), std::string(4, '\0'));
    CdrOutput keepAlive;
    CdrWriteShort(keepAlive, 4);
    OutputPacket packet;
    ACE_Message_Block* frame = packet.Pack(keepAlive);
    EXPECT_EQ(std::string(frame->rd_ptr(), frame->length()), std::string("\x02\x00\x00\x00\x04\x00", 6));
}

TEST(FrameReaderTest, LogoutCommandFramesAsShown) {
    CdrOutput body;
    CdrWriteShort(body, 20005);
    CdrWriteInt(body, 7);
    CdrWriteString(body, "ab");
    OutputPacket packet;
    ACE_Message_Block* frame = packet.Pack(body);
    // The length 12 counts a two-byte short, two bytes of padding that align the int, the
    // four-byte int, a two-byte string length and two characters. The explicit 16 is needed
    // because the literal contains zero bytes.
    const std::string expected("\x0C\x00\x00\x00\x25\x4E\x00\x00\x07\x00\x00\x00\x02\x00\x61\x62", 16);
    EXPECT_EQ(std::string(frame->rd_ptr(), frame->length()), expected);
}

// A received body and a sent frame are referenced by the network thread and the main thread,
// which take and drop their references at the same time.
TEST(FrameReaderTest, BodyAndFrameCountReferencesTakenOnTwoThreadsAtOnce) {
    FrameReader reader;
    ACE_Message_Block* body = nullptr;
    const std::string stream = Frame("shared");
    reader.Feed(stream.data(), stream.size(), [&](ACE_Message_Block* finished) { body = finished; });
    ASSERT_NE(body, nullptr);
    OutputPacket packet;
    // Both blocks are made before the first round starts, so a final count of 1 on body also shows
    // that Pack kept no reference to it.
    for (ACE_Message_Block* block : {body, packet.Pack(body)}) {
        auto churn = [block] {
            // Each duplicate is paired with a release, so the count must return to 1. A count that
            // was not atomic could lose an update and free the block early.
            for (int i = 0; i < 20000; ++i) block->duplicate()->release();
        };
        std::thread other(churn);
        churn();
        other.join();
        EXPECT_EQ(block->reference_count(), 1);
    }
    body->release();
}

}  // namespace
}  // namespace tavlin
