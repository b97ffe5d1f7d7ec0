#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Points XDG_RUNTIME_DIR and XDG_CONFIG_HOME at a fresh folder for the life of a test.
class PrivateEnv {
public:
    PrivateEnv() {
        char pattern[] = "/tmp/tavlin-sys-test-XXXXXX";
        mRoot = ::mkdtemp(pattern);
        Save("XDG_RUNTIME_DIR", mRoot + "/run");
        Save("XDG_CONFIG_HOME", mRoot + "/config");
        std::filesystem::create_directories(mRoot + "/run");
    }
    ~PrivateEnv() {
        Restore("XDG_RUNTIME_DIR", mOldRuntime);
        Restore("XDG_CONFIG_HOME", mOldConfig);
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }
    const std::string& Root() const { return mRoot; }

private:
    void Save(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        (std::string(name) == "XDG_RUNTIME_DIR" ? mOldRuntime : mOldConfig) = old ? old : "\x01";
        ::setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::string& old) {
        if (old == "\x01") ::unsetenv(name);
        else ::setenv(name, old.c_str(), 1);
    }

    std::string mRoot;
    std::string mOldRuntime;
    std::string mOldConfig;
};
