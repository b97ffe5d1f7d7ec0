#include "platform/web/HeadlessEngine.h"

namespace web {

std::unique_ptr<Engine> CreateEngine(const EngineSettings& settings) {
    return std::make_unique<HeadlessEngine>(settings);
}

}  // namespace web
