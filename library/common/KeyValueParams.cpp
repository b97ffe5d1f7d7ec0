#include "library/common/KeyValueParams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
    // Blanks at the ends would be trimmed, quotes would open a quoted run: they are escaped too.
    const size_t first = text.find_first_not_of(kBlanks);
    const size_t last = text.find_last_not_of(kBlanks);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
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
