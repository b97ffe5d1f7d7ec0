#pragma once

namespace dx {

struct D3DXVECTOR2 {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const D3DXVECTOR2&) const = default;
};

struct D3DXVECTOR3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool operator==(const D3DXVECTOR3&) const = default;
};

}  // namespace dx
