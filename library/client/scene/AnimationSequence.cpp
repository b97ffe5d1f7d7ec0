/*
 * Keeps two parallel string lists in which one index names an animation and its subtitle. Adding,
 * inserting, removing, clearing and moving change both lists in the same call, which keeps the
 * indices paired; the setters replace one side and leave the lengths alone. An index out of range
 * appends, does nothing or gives an empty string.
 */
#include "library/client/scene/AnimationSequence.h"

#include <algorithm>
#include <iterator>

#include "library/common/Logger.h"

namespace tavlin {

namespace {

constexpr size_t kReserved = 50;

// Moves element `from` to position `at` of the vector (rotating the entries between).
void MoveEntry(std::vector<std::string>& list, size_t from, size_t at) {
    auto source = list.begin() + static_cast<std::ptrdiff_t>(from);
    auto target = list.begin() + static_cast<std::ptrdiff_t>(at);
    // std::rotate takes a half-open range, so the forward case ends at target + 1 to include the
    // place where the entry lands.
    if (from < at) {
        std::rotate(source, source + 1, target + 1);
    } else {
        std::rotate(target, source, source + 1);
    }
}

}  // namespace

AnimationSequence::AnimationSequence() {
    mAnimations.reserve(kReserved);
    mSubtitles.reserve(kReserved);
}

void AnimationSequence::Add(const std::string& animation, const std::string& subtitle) {
    mAnimations.push_back(animation);
    mSubtitles.push_back(subtitle);
}

void AnimationSequence::Insert(size_t index, const std::string& animation, const std::string& subtitle) {
    // The animation list's size stands for both; the subtitle insert below relies on the equal
    // lengths.
    if (index >= mAnimations.size()) {
        Add(animation, subtitle);
        return;
    }
    mAnimations.insert(mAnimations.begin() + static_cast<std::ptrdiff_t>(index), animation);
    mSubtitles.insert(mSubtitles.begin() + static_cast<std::ptrdiff_t>(index), subtitle);
}

void AnimationSequence::RemoveAt(size_t index) {
    if (index < mAnimations.size()) mAnimations.erase(mAnimations.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < mSubtitles.size()) mSubtitles.erase(mSubtitles.begin() + static_cast<std::ptrdiff_t>(index));
}

void AnimationSequence::Remove(const std::string& animation) {
    auto found = std::find(mAnimations.begin(), mAnimations.end(), animation);
    if (found != mAnimations.end()) RemoveAt(static_cast<size_t>(std::distance(mAnimations.begin(), found)));
}

void AnimationSequence::Clear() {
    mAnimations.clear();
    mSubtitles.clear();
}

void AnimationSequence::GetAnimation(size_t index, std::string& animation) const {
    animation = index < mAnimations.size() ? mAnimations[index] : std::string();
}

void AnimationSequence::SetAnimation(size_t index, const std::string& animation) {
    if (index < mAnimations.size()) mAnimations[index] = animation;
}

void AnimationSequence::GetSubtitle(size_t index, std::string& subtitle) const {
    if (index < mSubtitles.size()) {
        subtitle = mSubtitles[index];
        return;
    }
    TV_LOG_DEBUG("out of index");
    subtitle.clear();
}

void AnimationSequence::SetSubtitle(size_t index, const std::string& subtitle) {
    if (index < mSubtitles.size()) mSubtitles[index] = subtitle;
}

void AnimationSequence::Move(size_t from, size_t to) {
    const size_t count = mAnimations.size();
    size_t at = 0;
    // Taking the entry out shifts the later ones down, so a forward move lands at to - 1: in A B C
    // D E, Move(1, 4) gives A C D B E, with B before E. For to = 0, to - 1 wraps to the largest
    // size_t, fails the count test and falls to the backward case.
    if (from < to - 1 && to - 1 < count) {
        at = to - 1;
    } else if (to < from && from < count) {
        at = to;
    } else {
        TV_LOG_DEBUG("noting to do");
        return;
    }
    MoveEntry(mAnimations, from, at);
    MoveEntry(mSubtitles, from, at);
}

}  // namespace tavlin
