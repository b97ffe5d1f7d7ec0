/*
 * Maps result codes to English messages through one switch. The strings are literals, so callers
 * may keep the pointer and must not free it.
 */
#include "platform/snd/Types.h"

namespace snd {

const char* ErrorString(Result result) {
    switch (result) {
        case OK: return "No errors.";
        case ERR_INVALID_PARAM: return "An invalid parameter was passed to this function.";
        case ERR_INVALID_HANDLE: return "An invalid object handle was used.";
        case ERR_UNINITIALIZED: return "This command failed because System::init was not called.";
        case ERR_INITIALIZED: return "Cannot call this command after System::init.";
        case ERR_FILE_NOTFOUND: return "File not found.";
        case ERR_FORMAT: return "Unsupported file or audio format.";
        case ERR_FILE_BAD: return "Error loading file.";
        case ERR_FILE_EOF: return "End of file unexpectedly reached while trying to read essential data.";
        case ERR_OUTPUT_INIT: return "Error initializing output device.";
        case ERR_RECORD: return "An error occurred trying to initialize the recording device.";
        case ERR_CHANNEL_ALLOC: return "Error trying to allocate a channel.";
        case ERR_NEEDSSOFTWARE: return "Tried to use a feature that requires a software sound.";
        case ERR_MEMORY: return "Not enough memory or resources.";
    }
    // Reached by a value with no case above, such as an arbitrary integer cast to Result, so
    // callers get printable text and not null. Without a default label, compilers can warn when a
    // new enumerator is left out.
    return "Unknown error.";
}

}  // namespace snd
