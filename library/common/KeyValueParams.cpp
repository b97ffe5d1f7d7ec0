#include "library/common/KeyValueParams.h"

#include <cstdlib>

namespace tavlin {
namespace {

const std::string kEmptyText;

std::string Trimmed(const std::string& text) {
    static const char kBlanks[] = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

bool KeyValueParams::Parse(std::string_view text, char separator, char delimiter, char escape) {
    mSeparator = separator;
    mDelimiter = delimiter;
    mEscape = escape;
    mInQuotes = false;
    mState = State::Start;
    mPrevState = State::Start;
    mToken.clear();
    mKey.clear();
    for (char c : text) {
        if (c == '\0') break;
        if (!(mInQuotes ? FeedQuoted(c) : Feed(c))) return false;
    }
    return Finish();
}

void KeyValueParams::ChangeState(State state) {
    mPrevState = mState;
    mState = state;
}

bool KeyValueParams::FeedQuoted(char c) {
    if (mState == State::Escape) {
        mToken += c;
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
                if (!TakeKey()) return false;
                StorePair(std::string());
            } else {
                FeedTokenChar(c);
            }
            return true;
        case State::Value:
            if (c == mSeparator) return false;
            if (c == mDelimiter) {
                StorePair(Trimmed(mToken));
                mToken.clear();
                ChangeState(State::Start);
            } else {
                FeedTokenChar(c);
            }
            return true;
        case State::Escape:
            ChangeState(mPrevState);
            mToken += c;
            return true;
    }
    return false;
}

bool KeyValueParams::Finish() {
    if (mToken.empty()) return true;
    if (mInQuotes) {
        FeedQuoted('"');
        mInQuotes = false;
    } else if (mState == State::Escape) {
        ChangeState(mPrevState);
    }
    if (mState == State::Key) {
        if (TakeKey()) StorePair(std::string());
        return true;
    }
    if (mState == State::Value) {
        StorePair(Trimmed(mToken));
        mToken.clear();
        return true;
    }
    return false;
}

bool KeyValueParams::TakeKey() {
    mKey = Trimmed(mToken);
    mToken.clear();
    return !mKey.empty();
}

void KeyValueParams::StorePair(const std::string& value) {
    mParams[mKey] = value;
}

const std::string& KeyValueParams::GetString(const std::string& key) const {
    auto it = mParams.find(key);
    return it == mParams.end() ? kEmptyText : it->second;
}

int32_t KeyValueParams::GetInt(const std::string& key) const {
    auto it = mParams.find(key);
    return it == mParams.end() ? 0 : std::atoi(it->second.c_str());
}

void KeyValueParams::SetString(const std::string& key, const std::string& value) {
    mParams[key] = value;
}

void KeyValueParams::SetInt(const std::string& key, int32_t value) {
    mParams[key] = std::to_string(value);
}

std::string KeyValueParams::Escaped(const std::string& text) const {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == mEscape || c == mSeparator || c == mDelimiter) out += mEscape;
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
    for (const auto& [key, value] : mParams) {
        if (!first) out += delimiter;
        first = false;
        out += Escaped(key);
        out += separator;
        out += Escaped(value);
    }
}

}  // namespace tavlin
