/*
 * Checks the requests that start and stop animations: a range of names becomes one item each with
 * the configured speed and blend time, and a stop is a request without items.
 */
#include <gtest/gtest.h>

#include "library/client/movie/AnimationRequests.h"
#include "library/common/ClientOptions.h"

namespace tavlin::test {
namespace {

TEST(AnimationRequestsTest, APlayRangeAsksForItsNamesAsTheComposeScene) {
    const std::vector<std::string> names{"idle", "wave", "walk", "dance"};
    // Both ends of the range are included: 1 to 2 gives "wave" and "walk".
    const AnimationPlayRequest request = MakePlayRangeRequest(names, 1, 2);
    EXPECT_TRUE(request.replace);
    ASSERT_EQ(request.items.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const AnimationPlayItem& item = *request.items[i];
        EXPECT_EQ(item.name, names[i + 1]);
        EXPECT_EQ(item.kind, 1);
        EXPECT_FLOAT_EQ(item.speed, gClientConst.ANIMATION_SPEED);
        EXPECT_EQ(item.blendTime, gClientConst.BLEND_DURATION);
    }
    // Items of one request get consecutive ids, whatever number the first one has.
    EXPECT_EQ(request.items[1]->id, request.items[0]->id + 1);
}

TEST(AnimationRequestsTest, AStopIsAnEmptyReplacingRequest) {
    const AnimationPlayRequest request = MakeStopRequest();
    EXPECT_TRUE(request.replace);
    EXPECT_TRUE(request.items.empty());
}

}  // namespace
}  // namespace tavlin::test
