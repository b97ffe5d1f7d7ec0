/*
 * Implements the vector, matrix, quaternion and colour helpers on plain floats. Vectors are rows
 * multiplied from the left, so in a product the left matrix applies first and translation sits in
 * the fourth row; quaternion products keep the same order. Results go through the out pointer,
 * which is also returned so that calls can be nested, and inputs are read or copied before out is
 * written, so out may be one of the operands. The larger functions are composed from the small
 * ones: projection from the matrix product and inverse, axis rotation from quaternions,
 * decomposition from row lengths and quaternion extraction.
 */
#include "platform/dx/Math.h"

#include <cmath>

#include "platform/d3d/Errors.h"

namespace dx {
namespace {

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Lets Project and Unproject accept null for a matrix that the caller does not need.
D3DXMATRIX OrIdentity(const D3DXMATRIX* m) { return m ? *m : Identity(); }

// Determinant of a 3x3 matrix given row by row, expanded along its first row.
float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

}  // namespace

D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
    : d3d::D3DMATRIX{} {
    const float values[16] = {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44};
    // The arguments come row by row: index 7 lands in m[1][3], which is m24.
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = values[i];
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& o) const {
    D3DXMATRIX r;
    // Row by column, so that v * (a * b) equals (v * a) * b: this matrix acts before o.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
    return r;
}

bool D3DXMATRIX::operator==(const D3DXMATRIX& o) const {
    // The comparison is exact, without a tolerance, and a matrix holding a NaN is not even equal
    // to itself.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j]) return false;
    return true;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& o) const {
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &o);
    return r;
}

// Maps each byte from 0..255 to 0..1: 0x80FF0000 becomes a = 128 / 255, about 0.502, r = 1, and g
// = b = 0.
D3DXCOLOR::D3DXCOLOR(d3d::D3DCOLOR argb)
    : r(((argb >> 16) & 0xFF) / 255.0f),
      g(((argb >> 8) & 0xFF) / 255.0f),
      b((argb & 0xFF) / 255.0f),
      a(((argb >> 24) & 0xFF) / 255.0f) {}

D3DXCOLOR::operator d3d::D3DCOLOR() const {
    // Clamping comes before the conversion so that an overbright or negative channel cannot spill
    // into its neighbours' bits. In between the value is rounded: 0.5 gives 127.5 + 0.5 = 128.
    auto channel = [](float v) -> uint32_t {
        if (v >= 1.0f) return 255;
        if (v <= 0.0f) return 0;
        return static_cast<uint32_t>(v * 255.0f + 0.5f);
    };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// ---- vectors ----
float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }
float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// The order of the operands sets the sign: x cross y gives +z, y cross x gives -z. The temporary
// is complete before out is assigned, so out may be a or b.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    // A vector without length has no direction; it yields a default-constructed vector instead of
    // a division by zero.
    const float length = D3DXVec3Length(v);
    *out = length > 0.0f ? *v / length : D3DXVECTOR3();
    return out;
}

// The factor s is not clamped, so values outside 0..1 extrapolate beyond a or b.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    *out = *a + (*b - *a) * s;
    return out;
}

// Works per component, so the result can be a corner that is neither input, as when growing a
// bounding box. Where one operand is NaN, fmin returns the other.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::fmin(a->x, b->x), std::fmin(a->y, b->y), std::fmin(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::fmax(a->x, b->x), std::fmax(a->y, b->y), std::fmax(a->z, b->z));
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    // The copy allows out and v to be the same vector.
    const D3DXVECTOR4 in = *v;
    float r[4];
    for (int j = 0; j < 4; ++j) r[j] = in.x * m->m[0][j] + in.y * m->m[1][j] + in.z * m->m[2][j] + in.w * m->m[3][j];
    *out = D3DXVECTOR4(r[0], r[1], r[2], r[3]);
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // A w of 1 makes the matrix's fourth row, the translation, count in full.
    const D3DXVECTOR4 in(v->x, v->y, v->z, 1.0f);
    return D3DXVec4Transform(out, &in, m);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, v, m);
    // The perspective divide: (8, 4, 2) with w = 4 becomes (2, 1, 0.5). A w of exactly zero leaves
    // the coordinates undivided.
    const float w = r.w != 0.0f ? r.w : 1.0f;
    *out = D3DXVECTOR3(r.x / w, r.y / w, r.z / w);
    return out;
}

// Uses only the upper 3x3 part, so translation has no effect on a direction. The result is not
// renormalised: a matrix that scales also changes the length.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR3 in = *v;
    *out = D3DXVECTOR3(in.x * m->_11 + in.y * m->_21 + in.z * m->_31, in.x * m->_12 + in.y * m->_22 + in.z * m->_32,
                       in.x * m->_13 + in.y * m->_23 + in.z * m->_33);
    return out;
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const d3d::D3DVIEWPORT9* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    // The order matters: object to world, world to view, view to clip space.
    const D3DXMATRIX all = OrIdentity(world) * OrIdentity(view) * OrIdentity(projection);
    D3DXVECTOR3 ndc;
    // Includes the divide by w, giving -1..1 across the visible width and height. The mapping to
    // pixels then flips y, since rows count downwards: in a 640x480 viewport at the origin, (0.5,
    // 0.5) becomes x = 1.5 * 320 = 480 and y = 0.5 * 240 = 120.
    D3DXVec3TransformCoord(&ndc, v, &all);
    *out = D3DXVECTOR3(viewport->X + (1.0f + ndc.x) * viewport->Width * 0.5f,
                       viewport->Y + (1.0f - ndc.y) * viewport->Height * 0.5f,
                       viewport->MinZ + ndc.z * (viewport->MaxZ - viewport->MinZ));
    return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const d3d::D3DVIEWPORT9* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    const D3DXMATRIX all = OrIdentity(world) * OrIdentity(view) * OrIdentity(projection);
    D3DXMATRIX inverse;
    // With a matrix that cannot be inverted the result is null and out is left untouched, so
    // callers have to check the return value.
    if (!D3DXMatrixInverse(&inverse, nullptr, &all)) return nullptr;
    const float depth = viewport->MaxZ - viewport->MinZ;
    // Undoes Project's viewport mapping: x = 480 in a 640 wide viewport at 0 gives 960 / 640 - 1 =
    // 0.5. An empty depth range would divide by zero, so z becomes 0 then.
    const D3DXVECTOR3 ndc(2.0f * (v->x - viewport->X) / viewport->Width - 1.0f,
                          1.0f - 2.0f * (v->y - viewport->Y) / viewport->Height,
                          depth != 0.0f ? (v->z - viewport->MinZ) / depth : 0.0f);
    // The divide by w is needed here too, because the inverse of a perspective matrix generally
    // yields a w other than 1.
    return D3DXVec3TransformCoord(out, &ndc, &inverse);
}

// ---- matrices ----
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// An exact test: a matrix that is off by a rounding error does not count as identity.
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) { return *m == Identity(); }

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    *out = *a * *b;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // Without the copy, transposing in place would overwrite elements that are still to be read.
    const D3DXMATRIX in = *m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = in.m[j][i];
    return out;
}

namespace {

// Cofactor of element (row, col).
float Cofactor(const D3DXMATRIX& m, int row, int col) {
    // Collects, row by row, the nine elements left when the given row and column are struck out.
    float minor[9];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == row) continue;
        for (int j = 0; j < 4; ++j)
            if (j != col) minor[n++] = m.m[i][j];
    }
    const float det = Det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
    // Signs alternate like a chessboard: (0, 0) keeps the determinant's sign, (1, 2) has the odd
    // sum 3 and is negated.
    return ((row + col) % 2 == 0) ? det : -det;
}

}  // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    // Expansion along the first row; the inverse relies on the same cofactors.
    float det = 0.0f;
    for (int j = 0; j < 4; ++j) det += m->m[0][j] * Cofactor(*m, 0, j);
    return det;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    const float det = D3DXMatrixDeterminant(m);
    // Stored before the test below, so the caller learns the determinant even when the inversion
    // fails.
    if (determinant) *determinant = det;
    // Only an exact zero or a non-finite value is refused. A tiny determinant still passes and
    // gives very large elements.
    if (det == 0.0f || !std::isfinite(det)) return nullptr;
    D3DXMATRIX r;
    // The indices are swapped on the left because the inverse is the transposed cofactor matrix
    // over the determinant. Collecting in r keeps m intact for the remaining cofactors when out is
    // m.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[j][i] = Cofactor(*m, i, j) / det;
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    // A positive angle turns +y towards +z: at 90 degrees the second row is (0, 0, 1).
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    // A positive angle turns +z towards +x, which is why the minus sign is in the first row here.
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    // A positive angle turns +x towards +y.
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXQUATERNION q;
    // This step normalises the axis, so it may have any non-zero length.
    D3DXQuaternionRotationAxis(&q, axis, angle);
    return D3DXMatrixRotationQuaternion(out, &q);
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    // Expects a unit quaternion; the formula does not divide by the length, so another length
    // gives no pure rotation. For z = w = 0.7071 the first row is (0, 1, 0), a quarter turn from
    // +x to +y.
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    // Roll is applied first, then pitch, then yaw, the order that
    // D3DXQuaternionRotationYawPitchRoll follows as well.
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = z * x * y;
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    // Builds the camera's axes from the viewing direction. Up need not be perpendicular to it, but
    // must not be parallel, or the cross product has no direction. yAxis needs no normalising,
    // being the cross product of two perpendicular unit vectors. The axes become columns, which
    // inverts the camera's rotation, and the dot products in the last row move the eye to the
    // origin.
    D3DXVECTOR3 zAxis = *at - *eye, xAxis, yAxis;
    D3DXVec3Normalize(&zAxis, &zAxis);
    D3DXVec3Cross(&xAxis, up, &zAxis);
    D3DXVec3Normalize(&xAxis, &xAxis);
    D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
    *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0, xAxis.y, yAxis.y, zAxis.y, 0, xAxis.z, yAxis.z, zAxis.z, 0,
                      -D3DXVec3Dot(&xAxis, eye), -D3DXVec3Dot(&yAxis, eye), -D3DXVec3Dot(&zAxis, eye), 1);
    return out;
}

// Width and height are measured on the near plane. View z goes into w, and depth runs from 0 at zn
// to 1 at zf: for zn = 1 and zf = 5, z = 5 gives (1.25 * 5 - 1.25) / 5 = 1.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float width, float height, float zn, float zf) {
    *out = D3DXMATRIX(2 * zn / width, 0, 0, 0, 0, 2 * zn / height, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0,
                      zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf) {
    // The angle is vertical and in radians, and its half spans from the centre to the top edge. 90
    // degrees gives a yScale of 1, and an aspect of 2 then an xScale of 0.5.
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return out;
}

// The shift of the centre sits in the third row, so it grows with z and survives the divide by w.
// For left = -1, right = 3 and zn = 1, x = 3 on the near plane gives 0.5 * 3 - 0.5 = 1.
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top,
                                             float zn, float zf) {
    *out = D3DXMATRIX(2 * zn / (right - left), 0, 0, 0, 0, 2 * zn / (top - bottom), 0, 0,
                      (left + right) / (left - right), (top + bottom) / (bottom - top), zf / (zf - zn), 1, 0, 0,
                      zn * zf / (zn - zf), 0);
    return out;
}

// Here w stays 1, so size does not depend on distance and depth is linear: for zn = 1 and zf = 5,
// z = 3 gives 0.75 - 0.25 = 0.5.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zn, float zf) {
    *out = D3DXMATRIX(2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

// The shift is in the fourth row, independent of z. Bottom may exceed top for coordinates that run
// downwards: with top = 0 and bottom = 480, y = 0 maps to 1 and y = 480 to -1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top, float zn,
                                       float zf) {
    *out = D3DXMATRIX(2 / (right - left), 0, 0, 0, 0, 2 / (top - bottom), 0, 0, 0, 0, 1 / (zf - zn), 0,
                      (left + right) / (left - right), (top + bottom) / (bottom - top), zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter,
                                     const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                     const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation,
                                     const D3DXVECTOR3* translation) {
    // Each stage is appended on the right, so the order is scaling, rotation, translation. A null
    // argument skips its stage, and a null centre stands for the default-constructed vector.
    D3DXMATRIX result = Identity(), step;
    const D3DXVECTOR3 sc = scalingCenter ? *scalingCenter : D3DXVECTOR3();
    const D3DXVECTOR3 rc = rotationCenter ? *rotationCenter : D3DXVECTOR3();
    if (scaling) {
        D3DXMATRIX toCentre, rotationOfScaling, inverseRotation;
        // The scaling centre has to be at the origin while scaling, or the scaling would move it;
        // the last step of this block puts it back.
        D3DXMatrixTranslation(&toCentre, -sc.x, -sc.y, -sc.z);
        result = toCentre;
        if (scalingRotation) {
            D3DXMatrixRotationQuaternion(&rotationOfScaling, scalingRotation);
            // The transpose serves as the inverse, which holds for a rotation made from a unit
            // quaternion. Turning back, scaling and turning forth again scales along rotated axes.
            D3DXMatrixTranspose(&inverseRotation, &rotationOfScaling);
            result *= inverseRotation;
        }
        result *= *D3DXMatrixScaling(&step, scaling->x, scaling->y, scaling->z);
        if (scalingRotation) result *= rotationOfScaling;
        result *= *D3DXMatrixTranslation(&step, sc.x, sc.y, sc.z);
    }
    if (rotation) {
        // The same bracket around the rotation, with its own centre: the point rc stays where it
        // is.
        result *= *D3DXMatrixTranslation(&step, -rc.x, -rc.y, -rc.z);
        result *= *D3DXMatrixRotationQuaternion(&step, rotation);
        result *= *D3DXMatrixTranslation(&step, rc.x, rc.y, rc.z);
    }
    if (translation) result *= *D3DXMatrixTranslation(&step, translation->x, translation->y, translation->z);
    *out = result;
    return out;
}

d3d::HRESULT D3DXMatrixDecompose(D3DXVECTOR3* outScale, D3DXQUATERNION* outRotation, D3DXVECTOR3* outTranslation,
                                 const D3DXMATRIX* m) {
    D3DXVECTOR3 rows[3];
    float scale[3];
    // In a scaling followed by a rotation, each of the first three rows is a rotated axis times
    // its scale, so the row's length is the scale.
    for (int i = 0; i < 3; ++i) {
        rows[i] = D3DXVECTOR3(m->m[i][0], m->m[i][1], m->m[i][2]);
        scale[i] = D3DXVec3Length(&rows[i]);
        // A collapsed axis leaves no rotation to recover. The return comes before any output is
        // written.
        if (scale[i] == 0.0f) return d3d::D3DERR_INVALIDCALL;
        rows[i] = rows[i] / scale[i];
    }
    // The quaternion extraction needs rows of unit length, hence the matrix without scale and
    // translation.
    const D3DXMATRIX normalised(rows[0].x, rows[0].y, rows[0].z, 0, rows[1].x, rows[1].y, rows[1].z, 0, rows[2].x,
                                rows[2].y, rows[2].z, 0, 0, 0, 0, 1);
    *outScale = D3DXVECTOR3(scale[0], scale[1], scale[2]);
    D3DXQuaternionRotationMatrix(outRotation, &normalised);
    *outTranslation = D3DXVECTOR3(m->_41, m->_42, m->_43);
    return d3d::S_OK;
}

// ---- quaternions ----
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) { return std::sqrt(D3DXQuaternionDot(q, q)); }

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    // A zero quaternion cannot be scaled to unit length and yields a default-constructed one.
    const float length = D3DXQuaternionLength(q);
    *out = length > 0.0f ? *q * (1.0f / length) : D3DXQUATERNION();
    return out;
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    // Taken before the conjugate is written, since out may be q. Dividing by the squared length
    // makes this right for non-unit quaternions too: (0, 0, 0, 2) gives 2 / 4 = 0.5. A zero
    // quaternion is left as its conjugate.
    const float norm = D3DXQuaternionDot(q, q);
    D3DXQuaternionConjugate(out, q);
    if (norm > 0.0f) *out = *out * (1.0f / norm);
    return out;
}

// Both operands are copied first, so out may be either of them.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    // b x a in Hamilton order: a applied first.
    const D3DXQUATERNION p = *b, q = *a;
    *out = D3DXQUATERNION(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                          p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // Quaternions carry half the angle: a turn of 90 degrees has sine and cosine of 45 degrees,
    // 0.7071 each.
    const float s = std::sin(angle * 0.5f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    // For a unit quaternion the trace is 4 * w * w - 1. The branches choose a component that is
    // well away from zero, because s, four times that component, divides the others. The identity
    // has trace 3, so s = 4 and w = 1.
    const float trace = m->_11 + m->_22 + m->_33;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        *out = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 > m->_22 && m->_11 > m->_33) {
        // Half a turn about x has the diagonal (1, -1, -1): the trace is -1, s becomes 4 and x
        // comes out as 1, where the first branch would have divided by zero.
        const float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
        *out = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 > m->_33) {
        const float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
        *out = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        const float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
        *out = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
    const D3DXVECTOR3 xAxis(1, 0, 0), yAxis(0, 1, 0), zAxis(0, 0, 1);
    D3DXQUATERNION qYaw, qPitch, qRoll;
    // Multiplied roll, pitch, yaw from left to right, matching the matrix version.
    D3DXQuaternionRotationAxis(&qRoll, &zAxis, roll);
    D3DXQuaternionRotationAxis(&qPitch, &xAxis, pitch);
    D3DXQuaternionRotationAxis(&qYaw, &yAxis, yaw);
    *out = qRoll * qPitch * qYaw;
    return out;
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
    // The axis is not normalised: for a unit quaternion its length is the sine of half the angle,
    // and it is zero when there is no rotation.
    if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
    // Rounding can push w slightly past 1, where acos would return NaN.
    if (angle) *angle = 2.0f * std::acos(std::fmax(-1.0f, std::fmin(1.0f, q->w)));
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                    float t) {
    float cosine = D3DXQuaternionDot(a, b);
    float sign = 1.0f;
    // A quaternion and its negative are the same rotation, so b is negated where needed to take
    // the shorter arc.
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // For nearly equal inputs the sine below approaches zero, and the linear weights are close
    // enough. Otherwise the weights follow the arc: at a right angle with t = 0.5 both are 0.7071.
    if (1.0f - cosine > 1e-6f) {
        const float theta = std::acos(cosine);
        const float sine = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / sine;
        wb = std::sin(t * theta) / sine;
    }
    *out = *a * wa + *b * (wb * sign);
    return out;
}

// ---- colours ----
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) {
    *out = *a + (*b - *a) * s;
    return out;
}

// Alpha is multiplied like the other channels, and nothing is clamped.
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = D3DXCOLOR(a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a);
    return out;
}

}  // namespace dx
