#pragma once

#include <memory>
#include <string>

namespace tavlin {

class MovieScripter;
class SceneLogic;

// Keeps the movie being edited as "script.tvs" in the signed-in member's folder under the program
// folder, replaced after every change, so that the next start can offer to restore it. One
// process-wide instance, made on first use. Main thread only.
class UnsavedScriptKeeper {
public:
    static UnsavedScriptKeeper* GetInstance();
    static void DestroyInstance();
    // Fills the main window's keeper entries of the session hooks.
    static void InstallSessionHooks();

    // The absolute path of the kept file; unchanged while no member is signed in.
    void GetPath(std::string& path) const;
    bool Exists() const;
    void Remove() const;
    // Writes the movie (mode 0600, the member's folder 0700); a failure is told once a session.
    void Save();
    // The scene as it is now, written even when it could be saved only in part.
    void ReplaceFromScene(SceneLogic* sceneLogic);

    // Set when the member logs out while not signed in: the kept file then outlives the movie tab.
    bool mKeep = false;
    // The last save did not reach the disk (the member was told): the movie is written again with
    // the next change or when the keeper goes.
    bool mSaveFailed = false;

private:
    UnsavedScriptKeeper();
    ~UnsavedScriptKeeper();

    std::unique_ptr<MovieScripter> mScripter;
};

}  // namespace tavlin
