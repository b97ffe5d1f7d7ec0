#pragma once

#include <string>
#include <vector>

namespace tavlin {

// The animations a scene plays, in order, each with the subtitle shown with it. Both lists always
// have the same length.
class AnimationSequence {
public:
    AnimationSequence();

    const std::vector<std::string>& GetAnimations() const { return mAnimations; }
    const std::vector<std::string>& GetSubtitles() const { return mSubtitles; }
    void Add(const std::string& animation, const std::string& subtitle);
    // At or beyond the end: appended.
    void Insert(size_t index, const std::string& animation, const std::string& subtitle);
    void RemoveAt(size_t index);
    // The first entry of that name.
    void Remove(const std::string& animation);
    void Clear();
    // Empty out of range.
    void GetAnimation(size_t index, std::string& animation) const;
    void SetAnimation(size_t index, const std::string& animation);
    void GetSubtitle(size_t index, std::string& subtitle) const;
    void SetSubtitle(size_t index, const std::string& subtitle);
    // Moves entry `from` to just before the entry that was at `to` (to = count: the end).
    void Move(size_t from, size_t to);

private:
    std::vector<std::string> mAnimations;
    std::vector<std::string> mSubtitles;
};

}  // namespace tavlin
