#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tavlin {

// Short parameter texts of key, separator, value pairs joined by a delimiter, with double quotes
// and an escape character protecting the special characters. Keys compare exactly.
class KeyValueParams {
public:
    // Keys in the order of std::string's compare; short keys mostly differ in their first bytes.
    struct KeyLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const {
            const size_t common = std::min(a.size(), b.size());
            for (size_t i = 0; i < common; ++i)
                if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
            return a.size() < b.size();
        }
    };
    using Map = std::map<std::string, std::string, KeyLess>;

    // Adds the pairs of text (read up to its end or a zero byte); a key met again takes the new
    // value. False for a malformed text; the pairs read before the fault stay.
    bool Parse(std::string_view text, char separator, char delimiter, char escape);

    enum class PlainText { Other, Malformed, WellFormed };
    using PairFunction = std::function<void(std::string_view key, std::string_view value)>;
    // Reads a text without quotes and escapes as Parse does, giving each pair, trimmed, to add in the
    // text's order (a key met again comes again); Other, giving nothing, for any other text.
    // Malformed: the pairs before the fault were given.
    static PlainText ReadPlain(std::string_view text, char separator, char delimiter, char escape,
                               const PairFunction& add);

    // Forgets every pair.
    void Clear() { mParams.clear(); }

    // The value, or a shared empty text when the key is absent.
    const std::string& GetString(std::string_view key) const;
    // The value converted as atoi does; 0 when the key is absent.
    int32_t GetInt(std::string_view key) const;
    // The value read as atoi reads it; false when the key is absent, has no digit or is out of range.
    bool GetCheckedInt(std::string_view key, int32_t& out) const;
    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int32_t value);

    // Every pair in key order, escaped so that Parse with the same characters reads them back; a pair
    // with the empty value is written as its bare key.
    void ToString(std::string& out, char separator, char delimiter, char escape);

    const Map& GetParams() const { return mParams; }

private:
    enum class State { Start, Key, AfterSeparator, Value, Escape };

    // Parses a text without quotes and escapes at once, setting mPlainWellFormed; false, reading
    // nothing, for any other text.
    bool ParsePlain(std::string_view text);
    void ChangeState(State state);
    // Handles one character; false when it makes the text malformed.
    bool Feed(char c);
    // Outside quotes, a character that ends nothing: an escape, an opening quote or part of the token.
    void FeedTokenChar(char c);
    bool FeedQuoted(char c);
    bool Finish();
    // Adds a character an escape protects: blanks from it on are not trimmed.
    void AddEscaped(char c);
    void ClearToken();
    // The token trimmed of blanks at both ends, escaped blanks excepted; clears the token.
    std::string TakeToken();
    // Stores the trimmed token as the key; false when it is empty.
    bool TakeKey();
    void StorePair(std::string value);
    std::string Escaped(const std::string& text) const;

    Map mParams;
    char mSeparator = '=';
    char mDelimiter = ',';
    char mEscape = '\\';
    bool mInQuotes = false;
    bool mPlainWellFormed = false;
    State mState = State::Start;
    State mPrevState = State::Start;
    std::string mToken;
    size_t mKeepFrom = std::string::npos;  // the first and one past the last escaped character
    size_t mKeepTo = 0;
    std::string mKey;
};

}  // namespace tavlin
