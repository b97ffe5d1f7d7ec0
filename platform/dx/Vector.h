/*
 * Small value types whose operators work component by component and return new values, leaving
 * their operands unchanged. In the three-float vector, the compound assignments go through the
 * binary operators, so each pair shares one formula. The four-float rotation type has a true
 * product as well as scaling, and the colour type converts to and from the d3d colour forms. The
 * defaulted comparisons are exact float comparisons without a tolerance, so a NaN component makes
 * a value unequal even to itself.
 */
#pragma once

#include <cstdint>

#include "platform/d3d/Types.h"

// Vectors, quaternions and colours of the D3DX subset.
namespace dx {

struct D3DXVECTOR2 {
    float x = 0.0f;
    float y = 0.0f;
    D3DXVECTOR2() = default;
    D3DXVECTOR2(float x_, float y_) : x(x_), y(y_) {}
    D3DXVECTOR2 operator+(const D3DXVECTOR2& o) const { return {x + o.x, y + o.y}; }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& o) const { return {x - o.x, y - o.y}; }
    D3DXVECTOR2 operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const D3DXVECTOR2&) const = default;
};

// The components live in the d3d base, so a vector can be passed wherever a D3DVECTOR is taken;
// the defaulted comparison covers that base.
struct D3DXVECTOR3 : d3d::D3DVECTOR {
    D3DXVECTOR3() = default;
    D3DXVECTOR3(float x_, float y_, float z_) : d3d::D3DVECTOR{x_, y_, z_} {}
    D3DXVECTOR3(const d3d::D3DVECTOR& v) : d3d::D3DVECTOR(v) {}  // NOLINT: implicit like the original
    D3DXVECTOR3 operator+(const D3DXVECTOR3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    D3DXVECTOR3 operator*(float s) const { return {x * s, y * s, z * s}; }
    D3DXVECTOR3 operator/(float s) const { return {x / s, y / s, z / s}; }
    D3DXVECTOR3& operator+=(const D3DXVECTOR3& o) { return *this = *this + o; }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& o) { return *this = *this - o; }
    D3DXVECTOR3& operator*=(float s) { return *this = *this * s; }
    bool operator==(const D3DXVECTOR3&) const = default;
};
inline D3DXVECTOR3 operator*(float s, const D3DXVECTOR3& v) { return v * s; }

struct D3DXVECTOR4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    D3DXVECTOR4() = default;
    D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const D3DXVECTOR4&) const = default;
};

// The default value is all zeros, which is not the identity rotation; that needs w = 1.
struct D3DXQUATERNION {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    D3DXQUATERNION() = default;
    D3DXQUATERNION(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // A componentwise sum does not keep unit length, so a blended rotation has to be normalised
    // before use as one.
    D3DXQUATERNION operator+(const D3DXQUATERNION& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    D3DXQUATERNION operator-(const D3DXQUATERNION& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    D3DXQUATERNION operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    // q1 * q2 is the rotation q1 followed by q2, as D3DXQuaternionMultiply(q1, q2).
    D3DXQUATERNION operator*(const D3DXQUATERNION& o) const;
    bool operator==(const D3DXQUATERNION&) const = default;
};

// A colour as four floats (red, green, blue, alpha), 1.0 = full.
struct D3DXCOLOR {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    D3DXCOLOR() = default;
    D3DXCOLOR(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Explicit, so that a packed integer never turns into a colour unnoticed.
    explicit D3DXCOLOR(d3d::D3DCOLOR argb);
    D3DXCOLOR(const d3d::D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}  // NOLINT: implicit
    operator d3d::D3DCOLORVALUE() const { return {r, g, b, a}; }             // NOLINT: implicit
    // Each channel: 255 from 1 up, 0 at 0 and below, otherwise the integer part of channel x 255 + 0.5.
    operator d3d::D3DCOLOR() const;                                              // NOLINT: implicit
    // Channels are not clamped here: 0.75 + 0.5 stays 1.25, and only the conversion to D3DCOLOR
    // limits it to 255.
    D3DXCOLOR operator+(const D3DXCOLOR& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    D3DXCOLOR operator-(const D3DXCOLOR& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    D3DXCOLOR operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    bool operator==(const D3DXCOLOR&) const = default;
};

}  // namespace dx
