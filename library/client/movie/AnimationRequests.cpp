/*
 * Builds the play requests of the compose scene, either a run of named animations or an empty list
 * that ends playback.
 */
#include "library/client/movie/AnimationRequests.h"

#include "library/common/ClientOptions.h"

namespace tavlin {

AnimationPlayRequest MakePlayRangeRequest(const std::vector<std::string>& names, int32_t start, int32_t count) {
    AnimationPlayRequest request;
    request.replace = true;
    // Start 2 and count 3 give names[2], names[3] and names[4]; a count below 1 gives no items,
    // which equals a stop request.
    for (int32_t i = start; i < start + count; ++i) {
        auto item = std::make_unique<AnimationPlayItem>();
        item->name = names[static_cast<size_t>(i)];
        item->kind = 1;
        item->speed = gClientConst.ANIMATION_SPEED;
        item->blendTime = gClientConst.BLEND_DURATION;
        request.items.push_back(std::move(item));
    }
    return request;
}

AnimationPlayRequest MakeStopRequest() {
    AnimationPlayRequest request;
    request.replace = true;
    return request;
}

}  // namespace tavlin
