#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

// A typed INI document loaded once from one file. Section and key names match without regard to
// letter case. Getters give the caller's default when the section or key is absent; list values
// (rectangles, colours, vectors, points) give the whole default unless they split at commas into
// exactly the expected number of parts. Numbers convert as atoi/atof do; a boolean is false only
// for the text "0". A file that is not valid UTF-8 is read as GBK.
class IniConfig {
public:
    // Loads the file; a missing or unreadable file leaves the store empty.
    explicit IniConfig(std::string path);
    // Saves when there are unsaved changes.
    ~IniConfig();
    IniConfig(const IniConfig&) = delete;
    IniConfig& operator=(const IniConfig&) = delete;

    // Every key name of the section in case-insensitive alphabetical order; empty when absent.
    void GetKeys(const char* section, std::vector<std::string>& keys) const;

    // The value text, or the default pointer itself when absent. Valid while the store lives
    // and the key is not set again.
    const char* GetString(const char* section, const char* key, const char* defaultValue) const;
    int32_t GetInt(const char* section, const char* key, int32_t defaultValue) const;
    bool GetBool(const char* section, const char* key, bool defaultValue) const;
    float GetFloat(const char* section, const char* key, float defaultValue) const;
    // Red, green, blue as 0x00BBGGRR.
    uint32_t GetColor(const char* section, const char* key, uint32_t defaultValue) const;
    // Red, green, blue as the opaque 0xFFRRGGBB.
    uint32_t GetDxColor(const char* section, const char* key, uint32_t defaultValue) const;
    // Four floats in text order.
    std::array<float, 4> GetFloat4(const char* section, const char* key,
                                   const std::array<float, 4>& defaultValue) const;

    // Any type with int fields left, top, right, bottom.
    template <class Rect>
    Rect GetRect(const char* section, const char* key, const Rect& defaultValue) const {
        int32_t v[4];
        if (!GetInts(section, key, v, 4)) return defaultValue;
        Rect r = defaultValue;
        r.left = v[0], r.top = v[1], r.right = v[2], r.bottom = v[3];
        return r;
    }
    // Any type with int fields x, y.
    template <class Point>
    Point GetPoint(const char* section, const char* key, const Point& defaultValue) const {
        int32_t v[2];
        if (!GetInts(section, key, v, 2)) return defaultValue;
        Point p = defaultValue;
        p.x = v[0], p.y = v[1];
        return p;
    }
    // Any type with float fields x, y, z.
    template <class Vector3>
    Vector3 GetVector3(const char* section, const char* key, const Vector3& defaultValue) const {
        float v[3];
        if (!GetFloats(section, key, v, 3)) return defaultValue;
        Vector3 r = defaultValue;
        r.x = v[0], r.y = v[1], r.z = v[2];
        return r;
    }
    // Any type with float fields x, y.
    template <class Vector2>
    Vector2 GetVector2(const char* section, const char* key, const Vector2& defaultValue) const {
        float v[2];
        if (!GetFloats(section, key, v, 2)) return defaultValue;
        Vector2 r = defaultValue;
        r.x = v[0], r.y = v[1];
        return r;
    }

    // Adds or replaces the value and marks the store unsaved; a section, key or value with a line
    // break is refused (false, logged).
    bool SetString(const char* section, const char* key, const char* text);
    // "1" for true, "0" for false.
    bool SetBool(const char* section, const char* key, bool value);

    // Writes the document when there are unsaved changes (through a temporary file renamed into
    // place). Returns false, keeping the unsaved mark, when the file cannot be written.
    bool Save();

    const std::string& GetPath() const { return mPath; }
    bool IsDirty() const { return mDirty; }

    // The list readers behind the typed list getters: false when absent or of another count.
    bool GetInts(const char* section, const char* key, int32_t* values, size_t count) const;
    bool GetFloats(const char* section, const char* key, float* values, size_t count) const;

private:
    struct Document;

    std::unique_ptr<Document> mDocument;
    std::string mPath;
    bool mDirty = false;
};

// atoi and atof of the C library, independent of the process's locale; atoi saturates at the
// limits of int32_t instead of overflowing.
int32_t ParseIntLikeAtoi(const char* text);
// atoi's reading (leading blanks, a sign, the digits up to the first other character) of a text from
// outside: false when there is no digit or the number lies outside int32_t.
bool ParseIntChecked(const char* text, int32_t& out);
float ParseFloatLikeAtof(const char* text);

}  // namespace tavlin
