#pragma once

#include <gtest/gtest.h>

#include "library/client/ui/HtmlView.h"
#include "platform/web/HeadlessEngine.h"
#include "tests/support/MessagePump.h"

namespace tavlin::test {

// Pumps until the view's headless engine has nothing pending (at most 10 s).
inline void SettlePage(HtmlView& view) {
    const auto& engine = dynamic_cast<const web::HeadlessEngine&>(*view.GetEngine());
    if (!PumpUntil([&] { return !engine.IsBusy(); })) ADD_FAILURE() << "the page did not settle";
}

}  // namespace tavlin::test
