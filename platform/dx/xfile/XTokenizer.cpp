/*
 * Splits the body of an X file, text or binary, into one common kind of token, so that a parser
 * need not care which form it reads. Next and Peek pass through a one-token buffer to the reader
 * for the form in use. A binary number list is unpacked into one token per number, with the count
 * of those left carried between calls. The first error is kept and ends reading; since the end of
 * input also returns false, only the error text tells the two apart.
 */
#include "platform/dx/xfile/XTokenizer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace dx {

namespace {

// These values are the ids stored in the file and must not be renumbered.
enum BinaryToken : uint16_t {
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    kOBrace = 10,
    kCBrace = 11,
    kOParen = 12,
    kCParen = 13,
    kOBracket = 14,
    kCBracket = 15,
    kOAngle = 16,
    kCAngle = 17,
    kDot = 18,
    kComma = 19,
    kSemicolon = 20,
    kTemplate = 31,
    kWord = 40,
    kDword = 41,
    kFloatKw = 42,
    kDouble = 43,
    kChar = 44,
    kUchar = 45,
    kSword = 46,
    kSdword = 47,
    kVoid = 48,
    kLpstr = 49,
    kUnicode = 50,
    kCstring = 51,
    kArray = 52,
};

// Gives binary keywords the spelling they have in text files, so both forms reach the parser as
// the same names. Null means the id is not a keyword.
const char* KeywordText(uint16_t id) {
    switch (id) {
        case kTemplate: return "template";
        case kWord: return "WORD";
        case kDword: return "DWORD";
        case kFloatKw: return "FLOAT";
        case kDouble: return "DOUBLE";
        case kChar: return "CHAR";
        case kUchar: return "UCHAR";
        case kSword: return "SWORD";
        case kSdword: return "SDWORD";
        case kVoid: return "VOID";
        case kLpstr: return "STRING";
        case kUnicode: return "UNICODE";
        case kCstring: return "CSTRING";
        case kArray: return "array";
        default: return nullptr;
    }
}

char PunctOf(uint16_t id) {
    switch (id) {
        case kOBrace: return '{';
        case kCBrace: return '}';
        case kOParen: return '(';
        case kCParen: return ')';
        case kOBracket: return '[';
        case kCBracket: return ']';
        case kOAngle: return '<';
        case kCAngle: return '>';
        case kDot: return '.';
        case kComma: return ',';
        case kSemicolon: return ';';
        default: return 0;
    }
}

// '<' and '>' are left out because in text they only enclose a GUID, which ReadText takes as one
// token. The binary form does deliver them as punctuation.
bool IsPunct(char c) {
    switch (c) {
        case '{': case '}': case '(': case ')': case '[': case ']': case '.': case ',': case ';': return true;
        default: return false;
    }
}

// The 0x80 test accepts bytes outside ASCII whether char is signed or not.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c & 0x80); }
// Digits and '-' may continue a name but not start one: "Bone-01" is one name, while "-01" is read
// as a number.
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

XTokenizer::XTokenizer(std::string_view body, bool binary, bool doubles)
    : mBody(body), mBinary(binary), mDoubles(doubles) {}

// The body starts after the 16-byte file header, so position 10 is reported as offset 26 of the
// file.
std::string XTokenizer::Where() const {
    return mBinary ? "offset " + std::to_string(mPos + 16) : "line " + std::to_string(mLine);
}

// Later failures are mostly consequences, so the first message stays. Returning false lets callers
// write "return Fail(...)".
bool XTokenizer::Fail(const std::string& what) {
    if (mError.empty()) mError = Where() + ": " + what;
    return false;
}

bool XTokenizer::Peek(XToken* token) {
    if (!mPeeked) {
        if (!Next(&mPeek)) {
            // A failed read may have filled part of the token already: an integer out of range has
            // its kind set before the check. Without this reset Peek would report it as a token.
            mPeek = XToken{};
        }
        mPeeked = true;
    }
    *token = mPeek;
    return mPeek.kind != XToken::End;
}

bool XTokenizer::Next(XToken* token) {
    if (mPeeked) {
        // The kept token is handed out before the error check, so a token peeked successfully is
        // still delivered.
        mPeeked = false;
        *token = mPeek;
        return token->kind != XToken::End;
    }
    *token = XToken{};
    if (!mError.empty()) return false;
    return mBinary ? ReadBinary(token) : ReadText(token);
}

bool XTokenizer::ReadU16(uint16_t* value) {
    if (Remaining() < 2) return Fail("truncated token");
    // memcpy because tokens may start at odd addresses. The bytes are taken in the host's order,
    // so this relies on a little-endian host.
    std::memcpy(value, mBody.data() + mPos, 2);
    mPos += 2;
    return true;
}

bool XTokenizer::ReadU32(uint32_t* value) {
    if (Remaining() < 4) return Fail("truncated token");
    std::memcpy(value, mBody.data() + mPos, 4);
    mPos += 4;
    return true;
}

// Binary integers are taken as unsigned: the bytes FF FF FF FF give 4294967295, not -1. The number
// field is filled too, for readers that want a floating-point value.
bool XTokenizer::ReadBinaryInteger(XToken* token) {
    uint32_t v = 0;
    if (!ReadU32(&v)) return false;
    token->kind = XToken::Integer;
    token->integer = v;
    token->number = v;
    return true;
}

// Moves to the next number inside a list, passing commas, semicolons and empty lists, and returns
// true with mListLeft counting the numbers still to read. Separators passed stay consumed even
// when it returns false, so call it only where they carry no meaning.
bool XTokenizer::BeginNextList() {
    // A peeked token has already moved mPos past itself, so looking ahead from there would skip
    // it.
    if (!mBinary || mPeeked || !mError.empty()) return false;
    while (mListLeft == 0 && Remaining() >= 2) {
        uint16_t id = 0;
        std::memcpy(&id, mBody.data() + mPos, 2);
        if (id == kComma || id == kSemicolon) {
            mPos += 2;
            continue;
        }
        // A truncated or oversized list is left for Next to tell.
        if ((id != kIntegerList && id != kFloatList) || Remaining() < 6) return false;
        uint32_t count = 0;
        std::memcpy(&count, mBody.data() + mPos + 2, 4);
        const size_t size = id == kFloatList && mDoubles ? 8 : 4;
        // The 6 bytes are the id and the count. Dividing avoids an overflow in count * size: with
        // 30 bytes left, (30 - 6) / 4 allows 6 floats.
        if (count > (Remaining() - 6) / size) return false;
        mPos += 6;
        mListLeft = count;
        mListFloats = id == kFloatList;
    }
    return mListLeft > 0;
}

bool XTokenizer::ReadBinary(XToken* token) {
    // Numbers inside a list carry no token id of their own, so this has to come before reading an
    // id; otherwise their bytes would be taken for ids.
    if (mListLeft > 0) {
        --mListLeft;
        if (!mListFloats) return ReadBinaryInteger(token);
        token->kind = XToken::Float;
        if (mDoubles) {
            if (Remaining() < 8) return Fail("truncated float list");
            std::memcpy(&token->number, mBody.data() + mPos, 8);
            mPos += 8;
        } else {
            float f = 0;
            if (Remaining() < 4) return Fail("truncated float list");
            std::memcpy(&f, mBody.data() + mPos, 4);
            mPos += 4;
            token->number = f;
        }
        return true;
    }
    // Running out exactly between two tokens is the normal end and sets no error. A single byte
    // left over fails in ReadU16 instead.
    if (Remaining() == 0) return false;
    uint16_t id = 0;
    if (!ReadU16(&id)) return false;
    if (const char p = PunctOf(id)) {
        token->kind = XToken::Punct;
        token->punct = p;
        return true;
    }
    if (const char* keyword = KeywordText(id)) {
        token->kind = XToken::Name;
        token->text = keyword;
        return true;
    }
    uint32_t count = 0;
    switch (id) {
        case kName:
        case kString:
            if (!ReadU32(&count)) return false;
            if (count > Remaining()) return Fail("text longer than the file");
            token->kind = id == kName ? XToken::Name : XToken::String;
            token->text = mBody.substr(mPos, count);
            mPos += count;
            return true;
        case kInteger:
            return ReadBinaryInteger(token);
        case kGuid:
            if (Remaining() < 16) return Fail("truncated GUID");
            // Copied field by field: 4, 2, 2 and 8 bytes make up the 16 checked above.
            std::memcpy(&token->guid.Data1, mBody.data() + mPos, 4);
            std::memcpy(&token->guid.Data2, mBody.data() + mPos + 4, 2);
            std::memcpy(&token->guid.Data3, mBody.data() + mPos + 6, 2);
            std::memcpy(token->guid.Data4, mBody.data() + mPos + 8, 8);
            mPos += 16;
            token->kind = XToken::Guid;
            return true;
        case kIntegerList:
        case kFloatList: {
            if (!ReadU32(&count)) return false;
            const size_t size = id == kFloatList && mDoubles ? 8 : 4;
            // Checked before mListLeft is set, so a wrong count fails at the list's start and not
            // after many numbers were delivered.
            if (count > Remaining() / size) return Fail("list longer than the file");
            // An empty list yields no token; the one after it is returned instead.
            if (count == 0) return ReadBinary(token);
            mListLeft = count;
            mListFloats = id == kFloatList;
            // Returns the list's first number. A list of three gives three tokens with no
            // separators between them, unlike the usual text form.
            return ReadBinary(token);
        }
        default:
            return Fail("unknown binary token " + std::to_string(id));
    }
}

bool XTokenizer::ReadText(XToken* token) {
    // Blanks and comments ("//" or "#" to the end of the line).
    while (mPos < mBody.size()) {
        const char c = mBody[mPos];
        if (c == '\n') {
            ++mLine;
            ++mPos;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\0') {
            // Zero bytes count as blanks, so a file padded with zeros still ends normally.
            ++mPos;
        } else if (c == '#' || (c == '/' && mPos + 1 < mBody.size() && mBody[mPos + 1] == '/')) {
            while (mPos < mBody.size() && mBody[mPos] != '\n') ++mPos;
        } else {
            break;
        }
    }
    if (mPos >= mBody.size()) return false;
    const char c = mBody[mPos];
    if (c == '<') {
        // A GUID in angle brackets is one token.
        const size_t close = mBody.find('>', mPos);
        // The limit keeps a stray '<' from pairing with a distant '>'. A bare GUID puts '>' 37
        // characters on and one with braces 39, which leaves room for three blanks or one.
        if (close != std::string_view::npos && close - mPos <= 40) {
            std::string_view inner = mBody.substr(mPos + 1, close - mPos - 1);
            while (!inner.empty() && (inner.front() == ' ' || inner.front() == '\t')) inner.remove_prefix(1);
            while (!inner.empty() && (inner.back() == ' ' || inner.back() == '\t')) inner.remove_suffix(1);
            if (ParseGuid(inner, &token->guid)) {
                token->kind = XToken::Guid;
                mPos = close + 1;
                return true;
            }
        }
        return Fail("malformed GUID");
    }
    if (c == '"') {
        // There are no escapes: the next quote ends the string, even after a backslash.
        const size_t close = mBody.find('"', mPos + 1);
        if (close == std::string_view::npos) return Fail("unterminated string");
        token->kind = XToken::String;
        token->text = mBody.substr(mPos + 1, close - mPos - 1);
        // Strings may span lines, and later error messages need the right line number.
        for (char ch : token->text) mLine += ch == '\n';
        mPos = close + 1;
        return true;
    }
    if (IsPunct(c)) {
        token->kind = XToken::Punct;
        token->punct = c;
        ++mPos;
        return true;
    }
    if ((c >= '0' && c <= '9') || c == '-' || c == '+') return ReadNumberText(token);
    if (IsNameStart(c)) {
        const size_t start = mPos;
        while (mPos < mBody.size() && IsNameChar(mBody[mPos])) ++mPos;
        token->kind = XToken::Name;
        token->text = mBody.substr(start, mPos - start);
        return true;
    }
    return Fail(std::string("unexpected character '") + c + "'");
}

// Expects a digit or a sign at mPos, as ReadText ensures. It first finds where the number ends and
// whether it is a float, then converts that range.
bool XTokenizer::ReadNumberText(XToken* token) {
    const char* const begin = mBody.data() + mPos;
    const char* const end = mBody.data() + mBody.size();
    const char* p = begin;
    if (*p == '-' || *p == '+') ++p;
    bool digits = false;
    bool isFloat = false;
    for (; p != end; ++p) {
        const char c = *p;
        // Characters below '0' wrap round to large values in the cast, so one comparison checks
        // both ends.
        if (static_cast<unsigned char>(c - '0') <= 9) {
            digits = true;
        } else if (c == '.' || c == 'e' || c == 'E') {
            isFloat = true;
            // A sign belongs to the number only right after the exponent letter: "1e-5" is one
            // token, while "1-5" gives 1 and then -5.
            if ((c == 'e' || c == 'E') && p + 1 != end && (p[1] == '-' || p[1] == '+')) ++p;
        } else {
            break;
        }
    }
    mPos = static_cast<size_t>(p - mBody.data());
    // Catches a sign on its own, or one followed only by a dot.
    if (!digits) return Fail("malformed number");
    // In place: a leading '+' is the one form from_chars does not take.
    const char* const first = begin + (*begin == '+');
    if (isFloat) {
        token->kind = XToken::Float;
        // Out of range: what strtod gives (infinity, zero or the nearest denormal).
        if (std::from_chars(first, p, token->number).ec == std::errc::result_out_of_range)
            token->number = std::strtod(std::string(first, p).c_str(), nullptr);
    } else {
        token->kind = XToken::Integer;
        // Eleven characters hold "-2147483648", the longest value allowed, and cannot overflow 64
        // bits, so the conversion below needs no check. Leading zeros count towards the limit.
        if (p - begin > 11) return Fail("integer out of range");
        std::from_chars(first, p, token->integer);
        // Accepts the signed and unsigned 32-bit ranges together, so both -1 and 4294967295 pass;
        // the token does not say which was meant.
        if (token->integer > 0xFFFFFFFFll || token->integer < -0x80000000ll) return Fail("integer out of range");
        // Lets a whole number such as "1" be used where a floating-point value is expected.
        token->number = static_cast<double>(token->integer);
    }
    return true;
}

}  // namespace dx
