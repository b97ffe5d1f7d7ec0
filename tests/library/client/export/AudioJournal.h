/*
 * Replaces the real encoders in export tests: JournalFactory hands out a JournalEncodec for any
 * format, and all of them write into one shared AudioJournal. The journal is held by reference, so
 * it must outlive the factory and its encoders.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/client/export/EncodecBase.h"
#include "library/client/export/EncodecFactory.h"
#include "library/common/ByteBuff.h"

namespace tavlin::test {

// Encoders that keep every block of sound and count the frames they are given.
struct AudioJournal {
    std::vector<std::vector<uint8_t>> audioBlocks;
    int32_t videoFrames = 0;
    int32_t failingStarts = 0;  // the formats whose Start fails
};

class JournalEncodec : public EncodecBase {
public:
    JournalEncodec(AudioJournal& journal, RenderFormat::Enum format) : mJournal(journal), mFormat(format) {}
    bool Init(const EncodecParam& param) override {
        EncodecBase::Init(param);
        return true;
    }
    // failingStarts is a bit mask: with 8 set, the format of value 8 fails while the format of
    // value 4 starts.
    bool Start() override { return !(mJournal.failingStarts & mFormat); }
    bool End() override { return true; }
    bool Close() override { return true; }
    bool WriteVideoFrame(ByteBuff&) override {
        ++mJournal.videoFrames;
        return true;
    }
    bool WriteAudioFrame(ByteBuff& block) override {
        // Copies the bytes, so the record stays intact if the caller reuses the block.
        mJournal.audioBlocks.emplace_back(block.GetData(), block.GetData() + block.GetSize());
        return true;
    }

private:
    AudioJournal& mJournal;
    RenderFormat::Enum mFormat;
};

class JournalFactory : public EncodecFactory {
public:
    explicit JournalFactory(AudioJournal& journal) : mJournal(journal) {}
    std::unique_ptr<EncodecBase> Create(RenderFormat::Enum format) override {
        return std::make_unique<JournalEncodec>(mJournal, format);
    }

private:
    AudioJournal& mJournal;
};

}  // namespace tavlin::test
