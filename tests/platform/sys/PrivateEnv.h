/*
 * Swaps two environment variables for paths in a scratch folder and puts the old values back on
 * destruction. The run folder is created here; the config folder is left to the code under test.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/TempFolder.h"

// Points XDG_RUNTIME_DIR and XDG_CONFIG_HOME at a fresh folder for the life of a test.
class PrivateEnv {
public:
    PrivateEnv() {
        Save("XDG_RUNTIME_DIR", mRoot.File("run"));
        Save("XDG_CONFIG_HOME", mRoot.File("config"));
        std::filesystem::create_directories(mRoot.File("run"));
    }
    ~PrivateEnv() {
        Restore("XDG_RUNTIME_DIR", mOldRuntime);
        Restore("XDG_CONFIG_HOME", mOldConfig);
    }
    // Ends with '/'.
    const std::string& Root() const { return mRoot.Path(); }

private:
    void Save(const char* name, const std::string& value) {
        // The old value is copied before setenv, which may invalidate getenv's pointer.
        const char* old = std::getenv(name);
        (std::string(name) == "XDG_RUNTIME_DIR" ? mOldRuntime : mOldConfig) = old ? old : "\x01";
        ::setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::string& old) {
        // "\x01" marks a variable that was unset, so an empty value is restored as empty.
        if (old == "\x01") ::unsetenv(name);
        else ::setenv(name, old.c_str(), 1);
    }

    tavlin::test::TempFolder mRoot{"tavlin-sys-test"};
    std::string mOldRuntime;
    std::string mOldConfig;
};
