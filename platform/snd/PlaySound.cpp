/*
 * Plays one interface sound at a time on a private System, created at the first play and kept for
 * later ones. A mutex guards the shared system and sound across PlaySound and ClosePlaySound.
 */
#include "platform/snd/PlaySound.h"

#include <mutex>

#include "platform/snd/System.h"

namespace snd {

namespace {

struct InterfaceSounds {
    std::mutex mutex;
    System* system = nullptr;
    Sound* sound = nullptr;
};

InterfaceSounds& Sounds() {
    static InterfaceSounds sounds;
    return sounds;
}

}  // namespace

bool PlaySound(const char* fileName, void* /*module*/, uint32_t flags) {
    InterfaceSounds& sounds = Sounds();
    std::lock_guard lock(sounds.mutex);
    // The old sound goes first, so it stops even if the new request is then refused or fails.
    if (sounds.sound) {
        sounds.sound->release();
        sounds.sound = nullptr;
    }
    if (!fileName) return true;
    if (!(flags & SND_FILENAME) || !(flags & SND_ASYNC)) return false;
    if (!sounds.system) {
        System* system = nullptr;
        if (System_Create(&system) != OK) return false;
        if (system->init(8, INIT_NORMAL, nullptr) != OK) {
            // The system is stored only after init succeeds, so a later call tries again from the
            // start.
            system->release();
            return false;
        }
        sounds.system = system;
    }
    sounds.system->update();
    if (sounds.system->createSound(fileName, DEFAULT, nullptr, &sounds.sound) != OK) return false;
    return sounds.system->playSound(CHANNEL_FREE, sounds.sound, false, nullptr) == OK;
}

void ClosePlaySound() {
    InterfaceSounds& sounds = Sounds();
    std::lock_guard lock(sounds.mutex);
    if (sounds.system) sounds.system->release();
    sounds.system = nullptr;
    sounds.sound = nullptr;
}

}  // namespace snd
