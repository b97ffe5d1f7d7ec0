#pragma once

#include <cstdint>
#include <string>

#include "platform/dx/Vector.h"
#include "platform/win/Types.h"

namespace tavlin {

class IniConfig;

// The client's options, read once from the system store. Each field holds its built-in default
// until the constructor reads the key of the same name (the export sections' keys drop the
// MPG_/FLV_/GP3_ prefix).
struct ClientOptions {
    // The process's record, read from the system store at the first call.
    static const ClientOptions& Get();

    explicit ClientOptions(const IniConfig& ini);

    const char* CONST_SEC = "ConstOption";
    const char* D3D_SEC = "D3dOption";
    const char* DEBUG_SEC = "DebugOption";
    const char* UI_SEC = "UIOption";
    const char* SOUND_SEC = "SoundOption";

    bool DEVELOPMENT_VERSION = false;
    int32_t PIERCED_WND_WIDTH = 128;
    int32_t PIERCED_WND_HEIGHT = 128;
    int32_t DEF_BITMAP_WIDTH = 256;
    int32_t DEF_BITMAP_HEIGTH = 256;
    int32_t DEF_WINDOW_WIDTH = 178;
    int32_t DEF_WINDOW_HEIGHT = 178;
    int32_t PREVIEW_WND_WIDTH = 240;
    int32_t PREVIEW_WND_HEIGTH = 180;
    int32_t EXPRESSION_PREVIEW_WND_WIDTH = 98;
    int32_t EXPRESSION_PREVIEW_WND_HEIGHT = 122;
    // Default: the 20-pixel band below the expression preview, from the sizes as read.
    win::RECT GIF_ANIMATION_SUBTITLE_RECT;
    int32_t GAME_FPS = 30;  // positive
    int32_t LOG_PRIORITY = 1;
    win::COLORREF PIERCED_COLOR = 0x000000;
    uint32_t WINDOW_WRAPPER_COLOR = 0xFFCEF1FF;  // D3DCOLOR
    uint32_t BITMAP_WRAPPER_COLOR = 0xFFCEF1FF;  // D3DCOLOR
    float Z_NEAR_VIEW = 50.0f;
    float Z_FAR_VIEW = 10000.0f;
    float VIEW_POINT_DISTANCE = 500.0f;
    int32_t MS_PER_SECOND = 1000;
    float ANIMATION_SPEED = 4.8f;  // positive
    int32_t MAX_BUBBLE_TEXT_LENGTH = 40;
    int32_t OUTPUT_FPS = 25;     // positive
    int32_t OUTPUT_GIF_FPS = 6;  // positive
    int32_t MAX_ANIMATION_SEQUENCE_LENGTH = 80;
    float OUTPUT_GIF_DELAY_RATIO = 1.0f;
    std::string WebHost = "127.0.0.1";  // section "ServerOption"
    float VIEW_RATIO = 1.0f;
    float ALPHA_ANGLE = 0.0f;
    dx::D3DXVECTOR3 BASE_AT{0.0f, 64.0f, 0.0f};
    int32_t BLEND_DURATION = 500;
    // Default: one tick of the main loop in milliseconds, from GAME_FPS as read.
    int32_t OUTPUT_MAX_FRAME_TIME = 0;
    int32_t PREIVEW_SAMPLE_GAP = 20;           // SOUND_SEC, 1 to 1000
    int32_t MAX_SAMPLE_PREVIEW_LENGTH = 1000;  // SOUND_SEC, read and kept
    int32_t MAX_RECORD_TIME = 600000;          // SOUND_SEC
    int32_t RECORD_SAMPLE_BIT = 16;            // SOUND_SEC, positive
    int32_t RECORD_SAMPLE_CHANNEL = 2;         // SOUND_SEC, positive
    int32_t RECORD_SAMPLE_FREQUENCY = 44100;   // SOUND_SEC, positive
    int32_t BASE_SOUND_BIT = 16;               // positive
    int32_t BASE_SOUND_CHANNEL = 2;            // positive
    int32_t BASE_SOUND_FREQUENCY = 44100;      // positive
    const char* MAIN_WND_TITLE = "tavlin client";
    int32_t INVALID_SEQ_ID = 0;
    std::string SUBTITLE_BACKGROUND_IMG = "res\\local\\text_bg.dds";
    std::string EXPRESSION_SUBTITLE_BACKGROUND_IMG = "res\\local\\expression_bg.tga";
    std::string WATERMARK_IMG = "res\\local\\water_bg.tga";
    // Sections "OUTPUT_MPG", "OUTPUT_FLV" and "OUTPUT_3GP"; rates, channels and frequencies positive.
    int32_t MPG_VIDEO_STREAM_RATE = 4000000;
    int32_t MPG_AUDIO_STREAM_RATE = 128000;
    int32_t MPG_FPS = 25;
    int32_t MPG_AUDIO_CHANNEL = 2;
    int32_t MPG_AUDIO_FREQUENCY = 44100;
    int32_t FLV_VIDEO_STREAM_RATE = 256000;
    int32_t FLV_AUDIO_STREAM_RATE = 96000;
    int32_t FLV_FPS = 25;
    int32_t FLV_AUDIO_CHANNEL = 2;
    int32_t FLV_AUDIO_FREQUENCY = 22050;
    int32_t GP3_VIDEO_STREAM_RATE = 48000;
    int32_t GP3_AUDIO_STREAM_RATE = 12200;
    int32_t GP3_FPS = 6;
    int32_t GP3_AUDIO_CHANNEL = 1;
    int32_t GP3_AUDIO_FREQUENCY = 8000;
    int32_t GP3_VIDEO_WIDTH = 176;
    int32_t GP3_VIDEO_HEIGHT = 144;
    int32_t FEMALE_BODY_CARD = 1865;
    int32_t MALE_BODY_CARD = 1882;
    int32_t SURVIVAL_TASK_INTERVAL = 20000;
    int32_t RECONNECT_INTERVAL = 5000;
    int32_t BUY_TOKEN_TIMEOUT = 15000;  // ms a purchase waits for the balance, positive
    int32_t PAGE_REQUEST_TIMEOUT = 10000;  // ms the page buttons wait for the asked list, positive
    int32_t SIGN_IN_TIMEOUT = 30000;    // ms a presence sign-in waits for the server's answer, positive
    int32_t ITEM_USE_TIMEOUT = 15000;   // ms an item logic waits for a reply before it gives up, positive
    int32_t PAGE_FINISH_TIMEOUT = 20000;  // ms a page view's arrived page may take to finish loading, positive
    float BUBBLE_WND_MAX_MOVING_LENGTH = 50.0f;
    int32_t SCENE_BUBBLE_WND_NUM = 2;
    int32_t INVALID_ROOM_ID = 0;
    // Bytes a downloaded figure file may have before it is read; larger files fail their item.
    int32_t MAX_CONFIG_FILE_SIZE = 256 * 1024;  // positive
    int32_t MAX_X_FILE_SIZE = 8 * 1024 * 1024;  // positive
    // Largest picture decoded, in pixels; what one X file may hold.
    int32_t MAX_PICTURE_PIXELS = 16 * 1024 * 1024;  // positive
    int32_t MAX_X_OBJECTS = 100000;                 // positive
    int32_t MAX_X_FRAMES = 10000;                   // positive
    int32_t MAX_X_BONES = 10000;                    // positive
};

}  // namespace tavlin

// The options record of the process.
#define gClientConst (::tavlin::ClientOptions::Get())
