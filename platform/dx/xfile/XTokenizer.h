#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dx/xfile/XFileTypes.h"

// Tokens of the X format's text and binary encodings, read one at a time from a bounded byte span.
namespace dx {

struct XToken {
    enum Kind : uint8_t {
        End,
        Name,     // identifiers and keywords ("template", "DWORD", "array" ...)
        String,   // quoted text
        Integer,
        Float,
        Guid,
        Punct,    // one of { } ( ) [ ] < > . , ;
    };
    Kind kind = End;
    char punct = 0;
    std::string_view text;  // names and strings: a view of the tokenizer's bytes
    int64_t integer = 0;
    double number = 0.0;
    GUID guid;
    bool IsPunct(char c) const { return kind == Punct && punct == c; }
    bool IsSeparator() const { return kind == Punct && (punct == ',' || punct == ';'); }
};

class XTokenizer {
public:
    // body: the bytes after the 16-byte header; binary with 32- or 64-bit floats.
    XTokenizer(std::string_view body, bool binary, bool doubles);

    // False at the end of the input or on a malformed token (then Failed() is true).
    bool Next(XToken* token);
    bool Peek(XToken* token);
    // While a binary integer or float list is being read and no token is peeked: the values left in it as
    // they lie in the file, `width` bytes each (4, or 8 for doubles), floats when `isFloat`; empty
    // otherwise. SkipListValues passes over that many of them (at most those left).
    std::string_view ListValues(bool* isFloat, size_t* width) const {
        if (mListLeft == 0 || mPeeked || !mError.empty()) return {};
        *isFloat = mListFloats;
        *width = mListFloats && mDoubles ? 8 : 4;
        // The list's count was checked against the file when it began.
        return mBody.substr(mPos, std::min<size_t>(size_t{mListLeft} * *width, Remaining()));
    }
    void SkipListValues(size_t count) {
        count = std::min<size_t>(count, mListLeft);
        mListLeft -= static_cast<uint32_t>(count);
        mPos = std::min(mPos + count * (mListFloats && mDoubles ? 8 : 4), mBody.size());
    }
    // In binary files with no token peeked: passes over separators and empty lists and, when the next
    // token begins an integer or float list, begins it without reading a value. True while a list has
    // values left; otherwise the next token is as Next would have given it.
    bool BeginList() { return (mListLeft > 0 && !mPeeked && mError.empty()) || BeginNextList(); }
    bool Failed() const { return !mError.empty(); }
    const std::string& Error() const { return mError; }
    // Bytes not yet read: an upper bound of the tokens still to come.
    size_t Remaining() const { return mBody.size() - mPos; }
    // "line 12" in text files, "offset 340" in binary ones.
    std::string Where() const;

private:
    bool BeginNextList();
    bool ReadText(XToken* token);
    bool ReadBinary(XToken* token);
    bool ReadBinaryInteger(XToken* token);
    bool ReadNumberText(XToken* token);
    bool Fail(const std::string& what);
    bool ReadU16(uint16_t* value);
    bool ReadU32(uint32_t* value);

    std::string_view mBody;
    size_t mPos = 0;
    bool mBinary;
    bool mDoubles;
    uint32_t mLine = 1;
    uint32_t mListLeft = 0;   // values left in a binary integer or float list
    bool mListFloats = false;
    bool mPeeked = false;
    XToken mPeek;
    std::string mError;
};

}  // namespace dx
