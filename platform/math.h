/*
 * Plain value types for positions, rotations and colours, with most of the arithmetic inline.
 * Vectors feed the rotations: a quaternion is built from an axis or Euler angles, combined by
 * multiplication and applied to a Vector3 with the same operator. Rotating and inverting assume
 * unit length, and nothing renormalizes by itself, so long chains of products need Normalized.
 * Angles are in degrees at the interface and radians only inside the trigonometry.
 */
#pragma once
// Vectors, quaternions and colours. Rotations follow the engine's convention:
// Euler angles in degrees, applied z first, then x, then y.
#include <cmath>

namespace engine {

struct Vector2 {
    float x = 0, y = 0;
    constexpr bool operator==(const Vector2&) const = default;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const {
        float m = Magnitude();
        // A vector too short to have a usable direction gives zero rather than a division by
        // almost nothing, so the result is not always of unit length.
        return m > 1e-6f ? *this / m : Vector3{};
    }
    static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    // t is not clamped: 0 gives a, 1 gives b, and 1.5 goes half the distance past b.
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    // Compares components exactly, so q and -q differ here although they are the same rotation;
    // Angle treats them as equal.
    constexpr bool operator==(const Quaternion&) const = default;
    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

    // The right-hand rotation is applied first: (a * b) * v equals a * (b * v) for unit
    // quaternions. Swapping the factors generally changes the result.
    constexpr Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w,
                w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Vector3 operator*(const Vector3& v) const {
        // v' = q v q*, expanded.
        Vector3 u{x, y, z};
        // With t = 2(u x v), the sum v + wt + u x t equals the full product for a unit quaternion,
        // without forming two quaternion products.
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions
    Quaternion Normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        // A quaternion of almost no length holds no rotation, so it falls back to the identity.
        return m > 1e-9f ? Quaternion{x / m, y / m, z / m, w / m} : Identity();
    }

    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    // Rotation by z, then x, then y (degrees).
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
    // Angles in [0, 360) that Euler() turns back into this rotation.
    Vector3 EulerAngles() const;
    // Angle in degrees between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b);
};

struct Color {
    // A default colour is opaque white, not clear.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Grey() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// The signed difference b - a between two headings in degrees, in (-180, 180].
inline float DeltaAngle(float a, float b) {
    // fmod leaves a value strictly between -360 and 360, so one correction is enough: from 350 to
    // 10 gives -340, then 20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    // Exactly -180 becomes 180, so a half turn has a single answer.
    if (d <= -180) d += 360;
    return d;
}

}  // namespace engine
