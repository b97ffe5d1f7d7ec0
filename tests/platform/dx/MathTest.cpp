/*
 * Checks the vector, matrix, quaternion and colour functions against results worked out by hand or
 * reached by a second route through the same library. Vectors are rows multiplied from the left,
 * so in a product such as z * x * y the leftmost matrix acts first and a translation sits in the
 * fourth row. The ExpectNear overloads compare by component, while ExpectSameRotation treats a
 * quaternion and its negative as equal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/dx/Math.h"

namespace dx {
namespace {

// An absolute bound, suited to values around 1. Larger results need a wider one, as in the
// viewport test.
constexpr float kTolerance = 1e-5f;

void ExpectNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual(i, j), expected(i, j), kTolerance) << i << "," << j;
}

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Quaternions q and -q are the same rotation.
void ExpectSameRotation(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    // Both arguments must have unit length. The dot product is then the cosine of half the angle
    // between the rotations, and its absolute value removes the sign. Near 1 the cosine is flat,
    // so differences up to about 0.009 radians pass.
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&a, &b)), 1.0f, kTolerance);
}

TEST(DxMath, LookAtLHMovesTheEyeToTheOriginLookingDownZ) {
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The view only shifts by +10 along z: the eye lands at the origin, and the world origin lies
    // 10 in front of it.
    ExpectNear(view, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1));

    const D3DXVECTOR3 sideEye(10, 0, 0), point(0, 0, 5);
    D3DXMatrixLookAtLH(&view, &sideEye, &at, &up);
    D3DXVECTOR3 inView;
    D3DXVec3TransformCoord(&inView, &point, &view);
    ExpectNear(inView, D3DXVECTOR3(5, 0, 10));  // looking along -x, +z is on the right
}

TEST(DxMath, PerspectiveFovLHMapsNearToZeroAndFarToOne) {
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 2.0f, 1.0f, 101.0f);
    // cot(45 degrees) = 1 scales y, and the aspect ratio 2 makes x 0.5. Depth uses 101 / (101 - 1)
    // = 1.01 and -1 x 1.01.
    ExpectNear(projection, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0));
    D3DXVECTOR3 nearPoint(0, 0, 1), farPoint(0, 0, 101), out;
    // TransformCoord divides by w, here the view depth: (1 x 1.01 - 1.01) / 1 = 0 at the near
    // plane and (101 x 1.01 - 1.01) / 101 = 1 at the far one.
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &nearPoint, &projection)->z, 0.0f, kTolerance);
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &farPoint, &projection)->z, 1.0f, kTolerance);
}

TEST(DxMath, PerspectiveOffCenterLHShowsExactlyTheAskedWindow) {
    // A window of the near plane from x 10..30 and y -20..-10 maps onto the unit square.
    D3DXMATRIX projection;
    // The order is left, right, bottom, top, near, far. The corners below have z = 5, on the near
    // plane itself, where the window is measured and the depth is 0.
    D3DXMatrixPerspectiveOffCenterLH(&projection, 10, 30, -20, -10, 5, 50);
    const D3DXVECTOR3 corners[2] = {{10, -20, 5}, {30, -10, 5}};
    D3DXVECTOR3 a, b;
    D3DXVec3TransformCoord(&a, &corners[0], &projection);
    D3DXVec3TransformCoord(&b, &corners[1], &projection);
    ExpectNear(a, D3DXVECTOR3(-1, -1, 0));
    ExpectNear(b, D3DXVECTOR3(1, 1, 0));
    // The symmetric case equals PerspectiveLH.
    D3DXMATRIX symmetric, lh;
    D3DXMatrixPerspectiveOffCenterLH(&symmetric, -4, 4, -3, 3, 1, 100);
    // Takes width and height in place of edges: 4 - (-4) = 8 and 3 - (-3) = 6.
    D3DXMatrixPerspectiveLH(&lh, 8, 6, 1, 100);
    ExpectNear(symmetric, lh);
}

TEST(DxMath, YawPitchRollIsRollThenPitchThenYaw) {
    D3DXMATRIX ypr, x, y, z;
    D3DXMatrixRotationYawPitchRoll(&ypr, 0.3f, -0.7f, 1.1f);
    D3DXMatrixRotationY(&y, 0.3f);
    D3DXMatrixRotationX(&x, -0.7f);
    D3DXMatrixRotationZ(&z, 1.1f);
    // The arguments come as yaw, pitch, roll, but roll about z acts first, so it stands on the
    // left. The quaternion built from the same angles must give this matrix too.
    ExpectNear(ypr, z * x * y);

    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, 0.3f, -0.7f, 1.1f);
    D3DXMATRIX fromQuaternion;
    D3DXMatrixRotationQuaternion(&fromQuaternion, &q);
    ExpectNear(fromQuaternion, ypr);
}

TEST(DxMath, RotationsTurnLeftHanded) {
    // Each case turns one axis by a quarter: about x, y goes to z; about y, z goes to x; about z,
    // x goes to y. A wrong sign of the angle would give the negative axis.
    struct Case {
        D3DXMATRIX* (*rotate)(D3DXMATRIX*, float);
        D3DXVECTOR3 in, out;
    } cases[] = {
        {D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
        {D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
        {D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        D3DXVECTOR3 v;
        c.rotate(&m, D3DX_PI / 2);
        ExpectNear(*D3DXVec3TransformCoord(&v, &c.in, &m), c.out);
    }
}

TEST(DxMath, QuaternionMultiplyAppliesTheFirstArgumentFirst) {
    const D3DXVECTOR3 xAxis(1, 0, 0), yAxis(0, 1, 0);
    D3DXQUATERNION a, b, ab;
    D3DXQuaternionRotationAxis(&a, &xAxis, 0.4f);
    D3DXQuaternionRotationAxis(&b, &yAxis, 1.2f);
    D3DXQuaternionMultiply(&ab, &a, &b);
    D3DXMATRIX ma, mb, mab;
    D3DXMatrixRotationQuaternion(&ma, &a);
    D3DXMatrixRotationQuaternion(&mb, &b);
    D3DXMatrixRotationQuaternion(&mab, &ab);
    // Two different axes are needed, since turns about one axis give the same result in either
    // order. The argument order of D3DXQuaternionMultiply follows the matrix product ma * mb.
    ExpectNear(mab, ma * mb);
}

TEST(DxMath, QuaternionAndMatrixConvertBothWays) {
    // The axes are not all of unit length, and a different component is the largest from one to
    // another. The angle 3.0 is close to a half turn, where w = cos(1.5) is only about 0.07, too
    // small to divide by accurately when reading the matrix back.
    const D3DXVECTOR3 axes[] = {{1, 2, 3}, {-1, 0, 0}, {0, 1, -1}, {0.2f, -0.9f, 0.1f}};
    const float angles[] = {0.1f, 1.5f, 3.0f, -2.5f};
    for (const D3DXVECTOR3& axis : axes) {
        for (float angle : angles) {
            D3DXQUATERNION q, back;
            D3DXMATRIX m;
            D3DXQuaternionRotationAxis(&q, &axis, angle);
            D3DXMatrixRotationQuaternion(&m, &q);
            D3DXQuaternionRotationMatrix(&back, &m);
            ExpectSameRotation(back, q);
        }
    }
}

TEST(DxMath, SlerpTakesTheShorterArcAtConstantSpeed) {
    const D3DXVECTOR3 zAxis(0, 0, 1);
    D3DXQUATERNION a, b, half, expected;
    D3DXQuaternionRotationAxis(&a, &zAxis, 0.0f);
    D3DXQuaternionRotationAxis(&b, &zAxis, 1.0f);
    D3DXQuaternionSlerp(&half, &a, &b, 0.25f);
    // Constant speed means a quarter of the way from 0 to 1 radian is 0.25.
    D3DXQuaternionRotationAxis(&expected, &zAxis, 0.25f);
    ExpectSameRotation(half, expected);

    // Its dot product with a is negative, about -0.88, so the interpolation has to flip one side.
    // Without that the midpoint would be a turn of about 3.64 radians and not 0.5.
    const D3DXQUATERNION negated = b * -1.0f;  // the same rotation written the long way round
    D3DXQuaternionSlerp(&half, &a, &negated, 0.5f);
    D3DXQuaternionRotationAxis(&expected, &zAxis, 0.5f);
    ExpectSameRotation(half, expected);
}

TEST(DxMath, DecomposeUndoesTransformation) {
    const D3DXVECTOR3 scale(2, 3, 0.5f), translation(7, -8, 9), axis(1, 1, 0);
    D3DXQUATERNION rotation;
    D3DXQuaternionRotationAxis(&rotation, &axis, 0.8f);
    D3DXMATRIX m;
    // Null arguments leave a part out; here these are the scaling centre, the scaling rotation and
    // the rotation centre.
    D3DXMatrixTransformation(&m, nullptr, nullptr, &scale, nullptr, &rotation, &translation);

    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, 2, 3, 0.5f);
    D3DXMatrixRotationQuaternion(&r, &rotation);
    D3DXMatrixTranslation(&t, 7, -8, 9);
    // The order is scale, then rotate, then translate, so the translation is neither scaled nor
    // turned.
    ExpectNear(m, s * r * t);

    D3DXVECTOR3 outScale, outTranslation;
    D3DXQUATERNION outRotation;
    ASSERT_EQ(D3DXMatrixDecompose(&outScale, &outRotation, &outTranslation, &m), 0);
    ExpectNear(outScale, scale);
    ExpectSameRotation(outRotation, rotation);
    ExpectNear(outTranslation, translation);

    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    // A scale of zero in y leaves a row of zero length, from which no rotation axis can be
    // recovered; the call must report a negative result.
    EXPECT_LT(D3DXMatrixDecompose(&outScale, &outRotation, &outTranslation, &flat), 0);
}

TEST(DxMath, TransformationAroundCentres) {
    const D3DXVECTOR3 centre(1, 0, 0), zAxis(0, 0, 1), point(2, 0, 0);
    D3DXQUATERNION quarter;
    D3DXQuaternionRotationAxis(&quarter, &zAxis, D3DX_PI / 2);
    D3DXMATRIX m;
    // The point lies 1 to the right of the centre (1,0,0). A quarter turn about z moves that
    // offset to (0,1,0), giving (1,1,0).
    D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, &centre, &quarter, nullptr);
    D3DXVECTOR3 out;
    ExpectNear(*D3DXVec3TransformCoord(&out, &point, &m), D3DXVECTOR3(1, 1, 0));

    const D3DXVECTOR3 scale(3, 3, 3);
    // Now the centre is passed as the scaling centre: the offset of 1 grows to 3, so the point
    // goes to 1 + 3 = 4.
    D3DXMatrixTransformation(&m, &centre, nullptr, &scale, nullptr, nullptr, nullptr);
    ExpectNear(*D3DXVec3TransformCoord(&out, &point, &m), D3DXVECTOR3(4, 0, 0));
}

TEST(DxMath, ProjectMapsToViewportPixels) {
    const d3d::D3DVIEWPORT9 viewport{10, 20, 200, 100, 0.0f, 1.0f};
    D3DXMATRIX projection, view;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 2.0f, 1.0f, 100.0f);
    D3DXMatrixIdentity(&view);
    const D3DXVECTOR3 centre(0, 0, 10), corner(20, 10, 10);
    D3DXVECTOR3 out, back;
    D3DXVec3Project(&out, &centre, &viewport, &projection, &view, nullptr);
    // The middle of the viewport is 10 + 200/2 = 110 and 20 + 100/2 = 70. The depth is the
    // projected one, about 0.909 at distance 10.
    ExpectNear(out, D3DXVECTOR3(110, 70, 100.0f / 99.0f * (1.0f - 1.0f / 10.0f)));
    D3DXVec3Project(&out, &corner, &viewport, &projection, nullptr, nullptr);
    // The corner projects to (1, 1), the right and upper edge: x = 10 + 200, and y = 20 because
    // pixel rows count downwards. Neighbouring floats near 210 are about 1.5e-5 apart, so
    // kTolerance would be too tight.
    EXPECT_NEAR(out.x, 210, 1e-3);
    EXPECT_NEAR(out.y, 20, 1e-3);
    // Needs the depth that D3DXVec3Project left in out.z; without it the distance of 10 could not
    // be recovered.
    D3DXVec3Unproject(&back, &out, &viewport, &projection, nullptr, nullptr);
    EXPECT_NEAR(back.x, 20, 1e-3);
    EXPECT_NEAR(back.y, 10, 1e-3);
    EXPECT_NEAR(back.z, 10, 1e-3);
}

TEST(DxMath, InverseAndDeterminant) {
    D3DXMATRIX r, t, m, inverse;
    D3DXMatrixRotationYawPitchRoll(&r, 0.5f, 0.2f, -0.3f);
    D3DXMatrixTranslation(&t, 3, 4, 5);
    m = r * t;
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inverse, &det, &m), nullptr);
    // A rotation keeps volume and a translation does not affect it, so the determinant is 1.
    EXPECT_NEAR(det, 1.0f, kTolerance);
    D3DXMATRIX identity;
    ExpectNear(m * inverse, *D3DXMatrixIdentity(&identity));
    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 0, 1, 1);
    // Scaling x by 0 has no inverse, which is reported by a null return. The determinant pointer
    // is optional and left out here.
    EXPECT_EQ(D3DXMatrixInverse(&inverse, nullptr, &singular), nullptr);
}

TEST(DxMath, ColourToDwordRoundsAndClamps) {
    // 0.5 x 255 = 127.5 rounds up to 0x80, while 1.5 and -0.2 are limited to 0xFF and 0. The
    // constructor takes red, green, blue, alpha, but the DWORD has alpha in its top byte.
    EXPECT_EQ(static_cast<d3d::D3DCOLOR>(D3DXCOLOR(1.5f, -0.2f, 0.5f, 1.0f)), 0xFFFF0080u);
    // 0.999 x 255 = 254.7 must become 0xFF; cutting off the fraction would give 0xFE.
    EXPECT_EQ(static_cast<d3d::D3DCOLOR>(D3DXCOLOR(0.001f, 0.999f, 0.0f, 0.0f)), 0x0000FF00u);
    EXPECT_EQ(D3DXCOLOR(0x80FF0000u), D3DXCOLOR(1.0f, 0.0f, 0.0f, 128 / 255.0f));
}

}  // namespace
}  // namespace dx
