/*
 * Fills the options record by reading keys of the ini store over the built-in defaults, and shares
 * one finished record among all callers. Get compares the store's generation with that of the
 * current record and builds a new one only when they differ. The constructor works through
 * overloaded readers that choose the parser by field type, with a stricter variant for values that
 * must stay above zero. Its order matters where one default is computed from options read earlier.
 */
#include "library/common/ClientOptions.h"

#include <algorithm>
#include <atomic>
#include <forward_list>
#include <mutex>

#include "library/common/ConfigInstance.h"
#include "library/common/IniConfig.h"

namespace tavlin {

namespace {

constexpr const char* kServerSection = "ServerOption";
constexpr const char* kMpgSection = "OUTPUT_MPG";
constexpr const char* kFlvSection = "OUTPUT_FLV";
constexpr const char* kGp3Section = "OUTPUT_3GP";

// Each reader keeps the field's current value as the default.
void Read(const IniConfig& ini, const char* section, const char* key, bool& field) {
    // Overload resolution picks the getter from the field's type, so changing a type in the header
    // also changes how the key's text is parsed.
    field = ini.GetBool(section, key, field);
}
void Read(const IniConfig& ini, const char* section, const char* key, int32_t& field) {
    field = ini.GetInt(section, key, field);
}
void Read(const IniConfig& ini, const char* section, const char* key, float& field) {
    field = ini.GetFloat(section, key, field);
}
void Read(const IniConfig& ini, const char* section, const char* key, std::string& field) {
    // Null serves as the default here, so a null result means there is nothing to assign and the
    // field keeps its text.
    if (const char* text = ini.GetString(section, key, nullptr)) field = text;
}
void Read(const IniConfig& ini, const char* section, const char* key, win::RECT& field) {
    field = ini.GetRect(section, key, field);
}
void Read(const IniConfig& ini, const char* section, const char* key, dx::D3DXVECTOR3& field) {
    field = ini.GetVector3(section, key, field);
}

// For values that callers divide by: zero or less keeps the default.
template <class T>
void ReadPositive(const IniConfig& ini, const char* section, const char* key, T& field) {
    // Saved first because Read overwrites the field. With GAME_FPS at 30, a configured 0 or -5 is
    // read into the field and then replaced by 30.
    const T defaultValue = field;
    Read(ini, section, key, field);
    // Written as a negated comparison so that a float NaN, which compares false with everything,
    // also falls back to the default.
    if (!(field > 0)) field = defaultValue;
}

}  // namespace

const ClientOptions& ClientOptions::Get() {
    // Read once per system store: a store made again (tests point the program folder elsewhere) is
    // read again. Earlier readings are kept, so references to them stay valid.
    struct Reading {
        uint32_t generation;
        ClientOptions options;
    };
    // Points into the list below. The release store pairs with the acquire load, so a thread that
    // sees the pointer also sees the finished record without taking the mutex.
    static std::atomic<const Reading*> current{nullptr};
    static std::mutex mutex;
    // A forward_list never moves its nodes when another is added, which keeps both the pointer
    // above and the references handed out valid; a vector could not replace it.
    static std::forward_list<Reading> readings;
    const uint32_t generation = ConfigInstance::Generation();
    if (const Reading* reading = current.load(std::memory_order_acquire); reading && reading->generation == generation) {
        return reading->options;
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Loaded again under the lock, since another thread may have built this generation's record
    // while this one waited.
    const Reading* reading = current.load(std::memory_order_acquire);
    if (!reading || reading->generation != generation) {
        // The constructor runs with the mutex held, so nothing it calls may come back to Get for
        // the same new generation: std::mutex is not recursive.
        reading = &readings.emplace_front(Reading{generation, ClientOptions(*gSysCfg)});
        current.store(reading, std::memory_order_release);
    }
    return reading->options;
}

// Reads the key named like the field.
#define TV_OPTION(section, field) Read(ini, section, #field, field)
// The key is the field's name turned into text, so renaming a field, even to correct its spelling,
// makes existing configuration keys go unread.
#define TV_POSITIVE_OPTION(section, field) ReadPositive(ini, section, #field, field)

ClientOptions::ClientOptions(const IniConfig& ini) {
    TV_OPTION(CONST_SEC, DEVELOPMENT_VERSION);
    TV_OPTION(CONST_SEC, PIERCED_WND_WIDTH);
    TV_OPTION(CONST_SEC, PIERCED_WND_HEIGHT);
    TV_OPTION(CONST_SEC, DEF_BITMAP_WIDTH);
    TV_OPTION(CONST_SEC, DEF_BITMAP_HEIGTH);
    TV_OPTION(CONST_SEC, DEF_WINDOW_WIDTH);
    TV_OPTION(CONST_SEC, DEF_WINDOW_HEIGHT);
    TV_OPTION(CONST_SEC, PREVIEW_WND_WIDTH);
    TV_OPTION(CONST_SEC, PREVIEW_WND_HEIGTH);
    TV_OPTION(CONST_SEC, EXPRESSION_PREVIEW_WND_WIDTH);
    TV_OPTION(CONST_SEC, EXPRESSION_PREVIEW_WND_HEIGHT);
    // Must follow the two size reads above and precede its own read, which uses it as the default.
    // With sizes 98 and 122 it is left 0, top 122, right 98, bottom 142.
    GIF_ANIMATION_SUBTITLE_RECT = {0, EXPRESSION_PREVIEW_WND_HEIGHT, EXPRESSION_PREVIEW_WND_WIDTH,
                                   EXPRESSION_PREVIEW_WND_HEIGHT + 20};
    TV_OPTION(CONST_SEC, GIF_ANIMATION_SUBTITLE_RECT);
    TV_POSITIVE_OPTION(CONST_SEC, GAME_FPS);
    TV_OPTION(CONST_SEC, LOG_PRIORITY);
    // Colours name their getter because the Read overloads take references to exact types, and a
    // uint32_t field fits none of them.
    PIERCED_COLOR = ini.GetColor(CONST_SEC, "PIERCED_COLOR", PIERCED_COLOR);
    WINDOW_WRAPPER_COLOR = ini.GetDxColor(CONST_SEC, "WINDOW_WRAPPER_COLOR", WINDOW_WRAPPER_COLOR);
    BITMAP_WRAPPER_COLOR = ini.GetDxColor(CONST_SEC, "BITMAP_WRAPPER_COLOR", BITMAP_WRAPPER_COLOR);
    TV_OPTION(CONST_SEC, Z_NEAR_VIEW);
    TV_OPTION(CONST_SEC, Z_FAR_VIEW);
    TV_OPTION(CONST_SEC, VIEW_POINT_DISTANCE);
    TV_POSITIVE_OPTION(CONST_SEC, ANIMATION_SPEED);
    TV_OPTION(CONST_SEC, MAX_BUBBLE_TEXT_LENGTH);
    TV_POSITIVE_OPTION(CONST_SEC, OUTPUT_FPS);
    TV_POSITIVE_OPTION(CONST_SEC, OUTPUT_GIF_FPS);
    TV_OPTION(CONST_SEC, MAX_ANIMATION_SEQUENCE_LENGTH);
    TV_OPTION(CONST_SEC, OUTPUT_GIF_DELAY_RATIO);
    TV_OPTION(kServerSection, WebHost);
    TV_OPTION(CONST_SEC, VIEW_RATIO);
    TV_OPTION(CONST_SEC, ALPHA_ANGLE);
    TV_OPTION(CONST_SEC, BASE_AT);
    TV_OPTION(CONST_SEC, BLEND_DURATION);
    // Needs GAME_FPS already read, and read as positive, because it is the divisor. The division
    // is whole: 1000 / 30 gives 33, and a rate above 1000 would give 0.
    OUTPUT_MAX_FRAME_TIME = MS_PER_SECOND / GAME_FPS;
    TV_OPTION(CONST_SEC, OUTPUT_MAX_FRAME_TIME);
    TV_POSITIVE_OPTION(SOUND_SEC, PREIVEW_SAMPLE_GAP);
    // The preview divides 1000 ms by it: at most one value per millisecond.
    PREIVEW_SAMPLE_GAP = std::min(PREIVEW_SAMPLE_GAP, 1000);
    TV_OPTION(SOUND_SEC, MAX_SAMPLE_PREVIEW_LENGTH);
    TV_OPTION(SOUND_SEC, MAX_RECORD_TIME);
    TV_POSITIVE_OPTION(SOUND_SEC, RECORD_SAMPLE_BIT);
    TV_POSITIVE_OPTION(SOUND_SEC, RECORD_SAMPLE_CHANNEL);
    TV_POSITIVE_OPTION(SOUND_SEC, RECORD_SAMPLE_FREQUENCY);
    TV_POSITIVE_OPTION(CONST_SEC, BASE_SOUND_BIT);
    TV_POSITIVE_OPTION(CONST_SEC, BASE_SOUND_CHANNEL);
    TV_POSITIVE_OPTION(CONST_SEC, BASE_SOUND_FREQUENCY);
    TV_OPTION(CONST_SEC, SUBTITLE_BACKGROUND_IMG);
    TV_OPTION(CONST_SEC, EXPRESSION_SUBTITLE_BACKGROUND_IMG);
    TV_OPTION(CONST_SEC, WATERMARK_IMG);
    // The three export sections share key names, so the key is spelled out here instead of being
    // taken from the prefixed field.
    Read(ini, kMpgSection, "VIDEO_STREAM_RATE", MPG_VIDEO_STREAM_RATE);
    Read(ini, kMpgSection, "AUDIO_STREAM_RATE", MPG_AUDIO_STREAM_RATE);
    ReadPositive(ini, kMpgSection, "FPS", MPG_FPS);
    ReadPositive(ini, kMpgSection, "AUDIO_CHANNEL", MPG_AUDIO_CHANNEL);
    ReadPositive(ini, kMpgSection, "AUDIO_FREQUENCY", MPG_AUDIO_FREQUENCY);
    Read(ini, kFlvSection, "VIDEO_STREAM_RATE", FLV_VIDEO_STREAM_RATE);
    Read(ini, kFlvSection, "AUDIO_STREAM_RATE", FLV_AUDIO_STREAM_RATE);
    ReadPositive(ini, kFlvSection, "FPS", FLV_FPS);
    ReadPositive(ini, kFlvSection, "AUDIO_CHANNEL", FLV_AUDIO_CHANNEL);
    ReadPositive(ini, kFlvSection, "AUDIO_FREQUENCY", FLV_AUDIO_FREQUENCY);
    Read(ini, kGp3Section, "VIDEO_STREAM_RATE", GP3_VIDEO_STREAM_RATE);
    Read(ini, kGp3Section, "AUDIO_STREAM_RATE", GP3_AUDIO_STREAM_RATE);
    ReadPositive(ini, kGp3Section, "FPS", GP3_FPS);
    ReadPositive(ini, kGp3Section, "AUDIO_CHANNEL", GP3_AUDIO_CHANNEL);
    ReadPositive(ini, kGp3Section, "AUDIO_FREQUENCY", GP3_AUDIO_FREQUENCY);
    Read(ini, kGp3Section, "VIDEO_WIDTH", GP3_VIDEO_WIDTH);
    Read(ini, kGp3Section, "VIDEO_HEIGHT", GP3_VIDEO_HEIGHT);
    TV_OPTION(CONST_SEC, FEMALE_BODY_CARD);
    TV_OPTION(CONST_SEC, MALE_BODY_CARD);
    TV_OPTION(CONST_SEC, SURVIVAL_TASK_INTERVAL);
    TV_OPTION(CONST_SEC, RECONNECT_INTERVAL);
    // A configured 0 cannot switch a timeout off: it keeps the default, here 15000 ms. The two
    // intervals above accept whatever value the key holds.
    TV_POSITIVE_OPTION(CONST_SEC, BUY_TOKEN_TIMEOUT);
    TV_POSITIVE_OPTION(CONST_SEC, PAGE_REQUEST_TIMEOUT);
    TV_POSITIVE_OPTION(CONST_SEC, SIGN_IN_TIMEOUT);
    TV_POSITIVE_OPTION(CONST_SEC, ITEM_USE_TIMEOUT);
    TV_POSITIVE_OPTION(CONST_SEC, PAGE_FINISH_TIMEOUT);
    TV_OPTION(CONST_SEC, BUBBLE_WND_MAX_MOVING_LENGTH);
    TV_OPTION(CONST_SEC, SCENE_BUBBLE_WND_NUM);
    TV_OPTION(CONST_SEC, INVALID_ROOM_ID);
    // Keys can raise or lower these limits but not remove them; 0 or a negative number leaves this
    // one at 262144 bytes.
    TV_POSITIVE_OPTION(CONST_SEC, MAX_CONFIG_FILE_SIZE);
    TV_POSITIVE_OPTION(CONST_SEC, MAX_X_FILE_SIZE);
    TV_POSITIVE_OPTION(CONST_SEC, MAX_PICTURE_PIXELS);
    TV_POSITIVE_OPTION(CONST_SEC, MAX_X_OBJECTS);
    TV_POSITIVE_OPTION(CONST_SEC, MAX_X_FRAMES);
    TV_POSITIVE_OPTION(CONST_SEC, MAX_X_BONES);
}

#undef TV_OPTION
#undef TV_POSITIVE_OPTION

}  // namespace tavlin
