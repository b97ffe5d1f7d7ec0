/*
 * Reads texts of key and value pairs into mParams and writes them back. Parse first tries
 * ParsePlain, which cuts text without quotes or escapes into pieces; other text runs through a
 * state machine, with Feed outside quotes, FeedQuoted inside them and Finish for what is pending
 * at the end. Characters gather in mToken, which TakeToken trims and empties. Parse does not clear
 * mParams, so pairs join those already there, and pairs read before a malformed place stay. The
 * marks given to Parse or ToString are kept in members that the helpers read.
 */
#include "library/common/KeyValueParams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "library/common/IniConfig.h"

namespace tavlin {
namespace {

const std::string kEmptyText;
constexpr char kBlanks[] = " \t\r\n\v\f";

bool IsBlank(char c) {
    return c != '\0' && std::strchr(kBlanks, c) != nullptr;
}

}  // namespace

bool KeyValueParams::Parse(std::string_view text, char separator, char delimiter, char escape) {
    mSeparator = separator;
    mDelimiter = delimiter;
    mEscape = escape;
    mInQuotes = false;
    mState = State::Start;
    mPrevState = State::Start;
    ClearToken();
    mKey.clear();
    // ParsePlain settles on Other before it adds a pair, so the state machine never starts over
    // half-stored results.
    if (ParsePlain(text)) return mPlainWellFormed;
    const auto plain = [this](char c) {
        return c != mSeparator && c != mDelimiter && c != mEscape && c != '"' && c != '\0';
    };
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\0') break;
        // Start and AfterSeparator are left to Feed, which moves them on to Key or Value.
        if (!mInQuotes && (mState == State::Key || mState == State::Value) && plain(c)) {
            // A run of plain characters joins the token at once.
            size_t end = at + 1;
            while (end < text.size() && plain(text[end])) ++end;
            mToken.append(text.data() + at, end - at);
            at = end - 1;
            continue;
        }
        if (!(mInQuotes ? FeedQuoted(c) : Feed(c))) return false;
    }
    return Finish();
}

namespace {

// The same six characters as kBlanks, so that both ways of parsing trim alike.
bool IsBlankChar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

KeyValueParams::PlainText KeyValueParams::ReadPlain(std::string_view text, char separator, char delimiter,
                                                    char escape, const PairFunction& add) {
    // With marks that coincide the outcome depends on the order of the tests in Feed, so such
    // texts go there.
    if (separator == delimiter || separator == escape || delimiter == escape || separator == '"' ||
        delimiter == '"')
        return PlainText::Other;
    text = text.substr(0, text.find('\0'));
    if (text.find(escape) != std::string_view::npos || text.find('"') != std::string_view::npos)
        return PlainText::Other;
    // Without quotes and escapes the text is pieces between delimiters, each "key", "key=" or
    // "key=value"; the last piece, with no delimiter after it, keeps a bare key but drops "key=".
    while (!text.empty()) {
        const size_t end = text.find(delimiter);
        const bool last = end == std::string_view::npos;
        const std::string_view piece = text.substr(0, end);
        text = last ? std::string_view() : text.substr(end + 1);
        if (piece.empty()) {
            if (last) break;
            // With '=' and ';', "a=1;;b=2" stores a and then fails here, while "a=1;" is well
            // formed because nothing remains after its delimiter.
            return PlainText::Malformed;
        }
        const size_t at = piece.find(separator);
        const std::string_view key = Trimmed(piece.substr(0, at));
        if (at == std::string_view::npos) {
            if (key.empty()) {
                if (last) break;
                return PlainText::Malformed;
            }
            add(key, {});
            continue;
        }
        if (key.empty()) return PlainText::Malformed;
        const std::string_view value = piece.substr(at + 1);
        if (value.find(separator) != std::string_view::npos) return PlainText::Malformed;
        // "a=;" stores a with the empty value, but a final "a=" stores nothing, just as Finish
        // does with an empty token.
        if (value.empty() && last) break;
        add(key, Trimmed(value));
    }
    return PlainText::WellFormed;
}

bool KeyValueParams::ParsePlain(std::string_view text) {
    // Written texts hold their keys in order: the end is the place to look first.
    const auto add = [this](std::string_view key, std::string_view value) {
        // A repeated key keeps its last value.
        mParams.insert_or_assign(mParams.end(), std::string(key), std::string(value));
    };
    const PlainText read = ReadPlain(text, mSeparator, mDelimiter, mEscape, add);
    mPlainWellFormed = read == PlainText::WellFormed;
    return read != PlainText::Other;
}

void KeyValueParams::ChangeState(State state) {
    // The argument is a copy, so ChangeState(mPrevState) returns from Escape although mPrevState
    // is overwritten first. One step of memory is enough, because Escape lasts for one character.
    mPrevState = mState;
    mState = state;
}

// Separator and delimiter are ordinary characters inside quotes, but the escape still works.
bool KeyValueParams::FeedQuoted(char c) {
    if (mState == State::Escape) {
        AddEscaped(c);
        ChangeState(mPrevState);
    } else if (c == mEscape) {
        ChangeState(State::Escape);
    } else if (c == '"') {
        mInQuotes = false;
    } else {
        mToken += c;
    }
    return true;
}

void KeyValueParams::FeedTokenChar(char c) {
    if (c == mEscape) {
        ChangeState(State::Escape);
    } else if (c == '"') {
        mInQuotes = true;
    } else {
        mToken += c;
    }
}

bool KeyValueParams::Feed(char c) {
    switch (mState) {
        case State::Start:
        case State::AfterSeparator: {
            const bool afterSeparator = mState == State::AfterSeparator;
            // The state moves on before c is examined, so that an escape as the first character
            // returns to Key or Value and not to the state before.
            ChangeState(afterSeparator ? State::Value : State::Key);
            if (c == mSeparator) return false;
            if (c == mDelimiter) {
                if (!afterSeparator) return false;
                StorePair(std::string());
                ChangeState(State::Start);
            } else {
                FeedTokenChar(c);
            }
            return true;
        }
        case State::Key:
            if (c == mSeparator) {
                if (!TakeKey()) return false;
                ChangeState(State::AfterSeparator);
            } else if (c == mDelimiter) {
                // The state stays Key, which reads the next key as Start would; a second delimiter
                // then fails on the empty key.
                if (!TakeKey()) return false;
                StorePair(std::string());
            } else {
                FeedTokenChar(c);
            }
            return true;
        case State::Value:
            if (c == mSeparator) return false;
            if (c == mDelimiter) {
                StorePair(TakeToken());
                ChangeState(State::Start);
            } else {
                FeedTokenChar(c);
            }
            return true;
        case State::Escape:
            ChangeState(mPrevState);
            AddEscaped(c);
            return true;
    }
    return false;
}

bool KeyValueParams::Finish() {
    // Nothing is pending after a closing delimiter; a final "a=" ends here too, without a pair.
    if (mToken.empty()) return true;
    if (mInQuotes) {
        FeedQuoted('"');
        // After an escape, FeedQuoted takes the quote as a plain character and leaves mInQuotes
        // set.
        mInQuotes = false;
    } else if (mState == State::Escape) {
        ChangeState(mPrevState);
    }
    if (mState == State::Key) {
        if (TakeKey()) StorePair(std::string());
        return true;
    }
    if (mState == State::Value) {
        StorePair(TakeToken());
        return true;
    }
    return false;
}

void KeyValueParams::AddEscaped(char c) {
    mKeepFrom = std::min(mKeepFrom, mToken.size());
    mToken += c;
    mKeepTo = mToken.size();
}

void KeyValueParams::ClearToken() {
    mToken.clear();
    // npos and 0 stand for no escaped characters: min and max in TakeToken then ignore them.
    mKeepFrom = std::string::npos;
    mKeepTo = 0;
}

std::string KeyValueParams::TakeToken() {
    const size_t first = std::min(mToken.find_first_not_of(kBlanks), mKeepFrom);
    const size_t last = mToken.find_last_not_of(kBlanks);
    const size_t end = std::max(last == std::string::npos ? 0 : last + 1, mKeepTo);
    std::string token = first < end ? mToken.substr(first, end - first) : std::string();
    ClearToken();
    return token;
}

bool KeyValueParams::TakeKey() {
    mKey = TakeToken();
    return !mKey.empty();
}

void KeyValueParams::StorePair(std::string value) {
    mParams.insert_or_assign(mKey, std::move(value));
}

// An absent key and an empty value look the same here. The shared kEmptyText lets the reference
// outlive the call.
const std::string& KeyValueParams::GetString(std::string_view key) const {
    auto it = mParams.find(key);
    return it == mParams.end() ? kEmptyText : it->second;
}

int32_t KeyValueParams::GetInt(std::string_view key) const {
    auto it = mParams.find(key);
    return it == mParams.end() ? 0 : std::atoi(it->second.c_str());
}

// Unlike GetInt, tells a missing or unreadable number from a real 0.
bool KeyValueParams::GetCheckedInt(std::string_view key, int32_t& out) const {
    auto it = mParams.find(key);
    return it != mParams.end() && ParseIntChecked(it->second.c_str(), out);
}

void KeyValueParams::SetString(const std::string& key, const std::string& value) {
    mParams[key] = value;
}

void KeyValueParams::SetInt(const std::string& key, int32_t value) {
    mParams[key] = std::to_string(value);
}

std::string KeyValueParams::Escaped(const std::string& text) const {
    // Blanks at the ends would be trimmed, quotes would open a quoted run: they are escaped too.
    const size_t first = text.find_first_not_of(kBlanks);
    const size_t last = text.find_last_not_of(kBlanks);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A text of blanks alone has no first non-blank, so each of its blanks is escaped.
        const bool edgeBlank = IsBlank(c) && (first == std::string::npos || i < first || i > last);
        if (c == mEscape || c == mSeparator || c == mDelimiter || c == '"' || edgeBlank) out += mEscape;
        out += c;
    }
    return out;
}

void KeyValueParams::ToString(std::string& out, char separator, char delimiter, char escape) {
    mSeparator = separator;
    mDelimiter = delimiter;
    mEscape = escape;
    out.clear();
    bool first = true;
    // With '=' and ';', a holding "1" and b holding "" give "a=1;b".
    for (const auto& [key, value] : mParams) {
        if (!first) out += delimiter;
        first = false;
        out += Escaped(key);
        if (value.empty()) continue;  // a bare key reads back with the empty value
        out += separator;
        out += Escaped(value);
    }
}

}  // namespace tavlin
