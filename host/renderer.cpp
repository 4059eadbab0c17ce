/*
 * Draws a frame with OpenGL ES 3: the world as instanced shapes, then sky, puffs and the painter's
 * UI. Init builds programs, meshes and buffers once and must succeed before Draw. Draw picks the
 * world's resolution from recent frame times, sets the camera, then sorts the visible drawables
 * into batches by shape and by how many street lights reach them, one instanced call per filled
 * batch. A world drawn smaller than the window is stretched over it before the UI goes on top at
 * full size. Camera matrices, lamp positions and batches live in Impl, so later passes rely on
 * earlier ones having run.
 */
#include "host/renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "host/painter.h"

namespace host {

using engine::Color;
using engine::Drawable;
using engine::FrameView;
using engine::Quaternion;
using engine::Shape;
using engine::Vector3;

namespace {

// Both world shaders are compiled with SPOTS (headlights) and LAMPS (street lights
// per shape) defined in front of them.
const char* kWorldVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTint;  // rgb: times the colour; a: how much skin
layout(location = 3) in vec3 iPos;
layout(location = 4) in vec4 iRot;
layout(location = 5) in vec3 iSize;
layout(location = 6) in vec4 iColor;  // a < 0.5: unlit
layout(location = 7) in vec4 iLamps;  // the street lights that reach this shape, by index; -1: none
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
#if LAMPS > 0
uniform vec3 uPointPos[MAX_LAMPS];
uniform vec3 uPointColor[MAX_LAMPS];
flat out vec3 vLampPos[LAMPS];
flat out vec3 vLampColor[LAMPS];
#endif
vec3 rotate(vec4 q, vec3 v) {
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}
void main() {
    vec3 w = iPos + rotate(iRot, aPos * iSize);
    vWorld = w;
    vNormal = rotate(iRot, normalize(aNormal / max(iSize, vec3(0.001))));
    vec3 skin = vec3(0.93, 0.76, 0.6);
    vColor = vec4(mix(iColor.rgb * aTint.rgb, skin, aTint.a), iColor.a);
#if LAMPS > 0
    for (int i = 0; i < LAMPS; ++i) {
        int k = int(iLamps[i]);
        vLampPos[i] = uPointPos[max(k, 0)];
        vLampColor[i] = k >= 0 ? uPointColor[max(k, 0)] : vec3(0.0);
    }
#endif
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// A fixed count of lights per program: a software renderer runs a loop with a bound
// read at run time to its end on every pixel, and that cost more than the rest of
// the world's drawing. Each shape brings only the street lights that reach it.
const char* kWorldFs = R"(
precision mediump float;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uCamPos;
#if SPOTS > 0
uniform vec3 uSpotPos[SPOTS];
uniform vec3 uSpotDir[SPOTS];
uniform vec3 uSpotColor[SPOTS];
#endif
#if LAMPS > 0
flat in vec3 vLampPos[LAMPS];
flat in vec3 vLampColor[LAMPS];
#endif
out vec4 outColor;
void main() {
    vec3 c = vColor.rgb;
    if (vColor.a > 0.5) {
        vec3 n = normalize(vNormal);
        float sky = 0.75 + 0.25 * n.y;
        vec3 light = uAmbient * sky + uSunColor * max(dot(n, -uSunDir), 0.0);
#if SPOTS > 0
        {
            // The two lamps either side of the bus's nose, from their midpoint: each lamp
            // lies square to the beams' direction, so only its distance differs.
            vec3 mid = 0.5 * (uSpotPos[0] + uSpotPos[1]);
            vec3 side = 0.5 * (uSpotPos[1] - uSpotPos[0]);
            vec3 d = vWorld - mid;
            float dd = dot(d, d), ds = 2.0 * dot(d, side), ss = dot(side, side), along = dot(d, uSpotDir[0]);
            float inv = inversesqrt(max(dd, 1e-6));
            float fall = clamp(1.0 - dd * inv / 75.0, 0.0, 1.0);
            float cone = smoothstep(0.78, 0.93, along * inversesqrt(max(dd - ds + ss, 1e-6))) +
                         smoothstep(0.78, 0.93, along * inversesqrt(max(dd + ds + ss, 1e-6)));
            // Headlights skim the road: it is lit as a driver sees it, not by the grazing angle.
            light += uSpotColor[0] * cone * fall * fall * max(-dot(n, d) * inv, 0.7);
        }
#endif
#if LAMPS > 0
        // Street lights: a warm pool under each, gone LAMP_REACH metres out.
        for (int i = 0; i < LAMPS; ++i) {
            vec3 d = vWorld - vLampPos[i];
            float dist = length(d);
            float fall = clamp(1.0 - dist / LAMP_REACH, 0.0, 1.0);
            light += vLampColor[i] * fall * fall * max(dot(n, -d / max(dist, 0.001)), 0.3);
        }
#endif
        c *= light;
    }
    float f = clamp((length(vWorld - uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    outColor = vec4(mix(c, uFogColor, f), 1.0);
}
)";

// One triangle covers the screen without a vertex buffer: gl_VertexID 0, 1, 2 give the corners
// (-1,-1), (3,-1), (-1,3), and the parts beyond 1 are clipped. It takes the inverse
// view-projection that DrawWorld works out with Invert.
const char* kSkyVs = R"(#version 300 es
uniform mat4 uInvViewProj;
out vec4 vNear;
out vec4 vFar;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    // Homogeneous points interpolate straight across the screen; divide per pixel.
    vNear = uInvViewProj * vec4(p, -1.0, 1.0);
    vFar = uInvViewProj * vec4(p, 1.0, 1.0);
    // Just short of the far plane: exactly on it the software renderer leaves an
    // offscreen target's sky unfilled.
    gl_Position = vec4(p, 0.999999, 1.0);
}
)";

// The ray's direction is its far point minus its near point, so the camera's position drops out.
// The horizon's colour holds up to a height of -0.02 and the full sky colour starts at 0.35, with
// a smooth change between.
const char* kSkyFs = R"(#version 300 es
precision mediump float;
in vec4 vNear;
in vec4 vFar;
uniform vec3 uSky;
uniform vec3 uHorizon;
out vec4 outColor;
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - vNear.xyz / vNear.w);
    outColor = vec4(mix(uHorizon, uSky, smoothstep(-0.02, 0.35, dir.y)), 1.0);
}
)";

// The world's smaller target stretched over the window. A draw rather than a
// framebuffer blit: the browser's software renderer blits a scaled image slowly,
// at about the cost of drawing the whole world at full resolution.
const char* kStretchVs = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Alpha is written as 1 whatever the target holds, so the window stays opaque. The enlarging
// itself is smoothed by the linear filter set on the texture in Target.
const char* kStretchFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
out vec4 outColor;
void main() {
    outColor = vec4(texture(uScene, vUv).rgb, 1.0);
}
)";

// A square that faces the camera: its corners are laid out along the camera's own right and up
// vectors, so no rotation per puff is needed. vUv runs from -0.5 to 0.5, which puts the centre at
// zero for the round fade in the fragment shader.
const char* kPuffVs = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPuff;  // xyz centre, w size
layout(location = 2) in float iAlpha;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out float vAlpha;
void main() {
    vec2 c = aCorner - 0.5;
    vec3 w = iPuff.xyz + (uRight * c.x + uUp * c.y) * iPuff.w;
    vUv = c;
    vAlpha = iAlpha;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

const char* kPuffFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in float vAlpha;
uniform vec3 uColor;
out vec4 outColor;
void main() {
    float d = length(vUv) * 2.0;
    float a = clamp(1.0 - d, 0.0, 1.0) * vAlpha;
    if (a <= 0.003) discard;
    outColor = vec4(uColor, a);
}
)";

// Corners are turned about the rect's centre in pixels before they are mapped to -1..1, so a
// rotation keeps its shape on a window that is not square. With uScreen 800 wide, x = 400 lands at
// 0. The flat outputs hold one value over the whole quad, so nothing is interpolated for them.
const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iRect;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec4 iUv;
layout(location = 4) in vec4 iParams;
uniform vec2 uScreen;
out vec2 vLocal;
flat out vec2 vSize;
flat out vec4 vColor;
flat out vec4 vUv;
flat out vec4 vParams;
void main() {
    vec2 half_ = iRect.zw * 0.5;
    vec2 p = (aCorner - 0.5) * iRect.zw;
    float c = cos(iParams.w), s = sin(iParams.w);
    p = vec2(p.x * c - p.y * s, p.x * s + p.y * c) + iRect.xy + half_;
    vLocal = aCorner;
    vSize = iRect.zw;
    vColor = iColor;
    vUv = iUv;
    vParams = iParams;
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The UI's three fragment shaders, one per PrimShader.
const char* kUiPlainFs = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
flat in vec4 vColor;
flat in vec4 vParams;
out vec4 outColor;
void main() {
    vec4 c = vColor;
    c.rgb *= 1.0 + vParams.z * (vLocal.y - 0.5);
    outColor = vec4(c.rgb * c.a, c.a);
}
)";

// The atlas stores v downwards while the quad's y runs up, hence the crossed mix: local y 0 reads
// v1, the glyph's bottom, and local y 1 reads v0. The atlas has one channel, used as coverage, and
// the colour leaves premultiplied by it.
const char* kUiGlyphFs = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
flat in vec4 vColor;
flat in vec4 vUv;
uniform sampler2D uAtlas;
out vec4 outColor;
void main() {
    vec2 uv = vec2(mix(vUv.x, vUv.z, vLocal.x), mix(vUv.w, vUv.y, vLocal.y));
    float a = vColor.a * texture(uAtlas, uv).r;
    if (a <= 0.002) discard;
    outColor = vec4(vColor.rgb * a, a);
}
)";

// Works by signed distance in pixels: d is negative inside, zero on the outline. Coverage is 0.5 -
// d clamped to 0..1, so an edge fades over one pixel. A ring folds the disc's distance round the
// middle of its band: with width 4, d = 0 and d = -4 both become 0 and d = -2 becomes -2, so the
// band lies inside the rect's edge.
const char* kUiShapeFs = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
flat in vec2 vSize;
flat in vec4 vColor;
flat in vec4 vParams;
out vec4 outColor;
void main() {
    int mode = int(vParams.x + 0.5);
    vec4 c = vColor;
    vec2 p = (vLocal - 0.5) * vSize;
    float d;
    if (mode == 0) {
        float r = vParams.y;
        vec2 q = abs(p) - (vSize * 0.5 - r);
        d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        c.rgb *= 1.0 + vParams.z * (vLocal.y - 0.5);
    } else {
        float rad = min(vSize.x, vSize.y) * 0.5;
        d = length(p) - rad;
        if (mode == 3) d = abs(d + vParams.z * 0.5) - vParams.z * 0.5;
    }
    c.a *= clamp(0.5 - d, 0.0, 1.0);
    if (c.a <= 0.002) discard;
    outColor = vec4(c.rgb * c.a, c.a);
}
)";

// Returns 0 on failure, with the driver's log in `error`; on success `error` is left as it was, so
// callers must test the handle and not the text.
GLuint Compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Links a pair of sources into a program, or returns 0 with the first failing stage's log in
// `error`. The caller owns the program and must delete it.
GLuint Program(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader that is still attached is merely marked here; GL frees it when the program that
    // holds it is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        return 0;
    }
    return p;
}

// Sent to the GPU as it lies in memory: MakeMesh takes its offsets for attributes 0 to 2, so a
// change of fields here needs one there and in kWorldVs. tint[3] blends from the instance's colour
// to the shader's fixed skin colour.
struct Vertex {
    float pos[3], normal[3], tint[4];
};

// Street lights per shape the world's programs are built for (a shape's count is
// rounded up, the rest left dark), and how far a light reaches.
constexpr int kLampCounts[] = {0, 1, 2, 4};
// Sizes every table kept per lamp count: programs, instance sets and batches. Adding a count above
// is enough to grow them, but Add also caps a shape at four lamps and Instance holds four indices.
constexpr size_t kLampClasses = std::size(kLampCounts);
// In metres. Add uses it to decide which lamps reach a shape and World hands the same number to
// the shader as LAMP_REACH, where the light fades to zero; were the two to differ, pools would be
// cut off at the edges of shapes.
constexpr float kLampReach = 26;

// One shape's instances of one lamp count: their buffer and the arrays reading it.
struct InstanceSet {
    GLuint vao = 0, buffer = 0;
    size_t capacity = 0;  // instances the buffer holds
};

// The vertices and indices are shared by the four sets; each set adds an instance buffer and an
// array object of its own, so the batches of one shape can be uploaded and drawn separately.
struct Mesh {
    GLuint vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    std::array<InstanceSet, kLampClasses> sets;  // by lamp count
};

// Tightly packed floats, 18 to an instance, read through the offsets listed in MakeMesh. color[3]
// is a flag, not an opacity: 0 for unlit, 1 for lit. Lamp indices are floats because they travel
// in a vec4 attribute; the vertex shader turns them back into ints.
struct Instance {
    float pos[3], rot[4], size[3], color[4];
    float lamps[4];  // indices into the frame's street lights, -1 past the last
};

// The corners go round the face and are split along a-c into triangles a-b-c and a-c-d. Their
// order decides which side is drawn, since back faces are culled; `n` only affects lighting, so
// the two must agree. Indices have 16 bits, so one mesh can address at most 65536 vertices.
void AddQuad(std::vector<Vertex>& v, std::vector<uint16_t>& idx, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n,
             const std::array<float, 4>& tint) {
    const auto base = static_cast<uint16_t>(v.size());
    for (const Vector3& p : {a, b, c, d})
        v.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {tint[0], tint[1], tint[2], tint[3]}});
    for (uint16_t k : {0, 1, 2, 0, 2, 3}) idx.push_back(static_cast<uint16_t>(base + k));
}

// A box from lo to hi, faces wound counter-clockwise seen from outside.
void AddBox(std::vector<Vertex>& v, std::vector<uint16_t>& idx, Vector3 lo, Vector3 hi,
            const std::array<float, 4>& tint = {1, 1, 1, 0}) {
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    // For each face, the cross product of its first two edges points along the normal given. Here
    // (0,1,0) x (0,0,1) gives (1,0,0).
    AddQuad(v, idx, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0}, tint);
    AddQuad(v, idx, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {-1, 0, 0}, tint);
    AddQuad(v, idx, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0}, tint);
    AddQuad(v, idx, {x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {0, -1, 0}, tint);
    AddQuad(v, idx, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {0, 0, 1}, tint);
    AddQuad(v, idx, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1}, tint);
}

// One unit across and one high, standing along y, so an instance's size is directly its diameter
// and height. Each of the 14 sides adds 10 vertices: 4 for the wall and 3 for each cap, as wall
// and cap need different normals at the same point.
void MakeCylinder(std::vector<Vertex>& v, std::vector<uint16_t>& idx) {
    constexpr int kSides = 14;
    for (int i = 0; i < kSides; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / kSides, a1 = 6.2831853f * static_cast<float>(i + 1) / kSides;
        const Vector3 p0{0.5f * std::cos(a0), 0, 0.5f * std::sin(a0)}, p1{0.5f * std::cos(a1), 0, 0.5f * std::sin(a1)};
        const Vector3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
        const auto base = static_cast<uint16_t>(v.size());
        // The wall's normals belong to the corners and not to the flat side, so light runs
        // smoothly round and 14 sides pass for a curve.
        v.push_back({{p0.x, -0.5f, p0.z}, {n0.x, 0, n0.z}, {1, 1, 1, 0}});
        v.push_back({{p1.x, -0.5f, p1.z}, {n1.x, 0, n1.z}, {1, 1, 1, 0}});
        v.push_back({{p1.x, 0.5f, p1.z}, {n1.x, 0, n1.z}, {1, 1, 1, 0}});
        v.push_back({{p0.x, 0.5f, p0.z}, {n0.x, 0, n0.z}, {1, 1, 1, 0}});
        for (uint16_t k : {0, 2, 1, 0, 3, 2}) idx.push_back(static_cast<uint16_t>(base + k));
        const auto cap = static_cast<uint16_t>(v.size());
        for (float y : {0.5f, -0.5f}) {
            // Ends are tinted to 0.8, a little darker than the wall, so the rim shows even where
            // both get the same light.
            v.push_back({{0, y, 0}, {0, y > 0 ? 1.f : -1.f, 0}, {0.8f, 0.8f, 0.8f, 0}});
            v.push_back({{p0.x, y, p0.z}, {0, y > 0 ? 1.f : -1.f, 0}, {0.8f, 0.8f, 0.8f, 0}});
            v.push_back({{p1.x, y, p1.z}, {0, y > 0 ? 1.f : -1.f, 0}, {0.8f, 0.8f, 0.8f, 0}});
        }
        // The first three indices make the top, the last three the bottom. They run in opposite
        // senses because the two caps face opposite ways.
        for (uint16_t k : {0, 2, 1, 3, 4, 5}) idx.push_back(static_cast<uint16_t>(cap + k));
    }
}

// A standing person, one unit tall and wide at the shoulders, centred.
void MakeFigure(std::vector<Vertex>& v, std::vector<uint16_t>& idx) {
    // The tint multiplies the instance's colour, so the white shirt takes that colour as it is and
    // the trousers come out as a dark shade of it. An alpha of 1 on the skin replaces the
    // instance's colour altogether.
    const std::array<float, 4> trousers{0.3f, 0.3f, 0.4f, 0}, shirt{1, 1, 1, 0}, skin{1, 1, 1, 1}, hair{0.2f, 0.14f, 0.1f, 0};
    AddBox(v, idx, {-0.3f, -0.5f, -0.25f}, {-0.04f, -0.02f, 0.25f}, trousers);
    AddBox(v, idx, {0.04f, -0.5f, -0.25f}, {0.3f, -0.02f, 0.25f}, trousers);
    AddBox(v, idx, {-0.4f, -0.04f, -0.35f}, {0.4f, 0.3f, 0.35f}, shirt);
    AddBox(v, idx, {-0.5f, -0.02f, -0.2f}, {-0.4f, 0.28f, 0.2f}, shirt);
    AddBox(v, idx, {0.4f, -0.02f, -0.2f}, {0.5f, 0.28f, 0.2f}, shirt);
    AddBox(v, idx, {-0.17f, 0.3f, -0.22f}, {0.17f, 0.47f, 0.22f}, skin);
    // The hair starts at 0.45, below the head's top at 0.47, and is slightly wider and deeper, so
    // it encloses the crown instead of sharing a face with it, which would flicker.
    AddBox(v, idx, {-0.18f, 0.45f, -0.24f}, {0.18f, 0.5f, 0.24f}, hair);
}

// An arrow one unit long and wide pointing along +z, one unit thick, centred: a
// shaft half as wide as the head, the head the front 45 % of its length.
void MakeArrow(std::vector<Vertex>& v, std::vector<uint16_t>& idx) {
    // The outline seen from above, counter-clockwise from the shaft's back right.
    const float outline[7][2] = {{0.22f, -0.5f}, {0.22f, 0.05f}, {0.5f, 0.05f}, {0, 0.5f},
                                 {-0.5f, 0.05f}, {-0.22f, 0.05f}, {-0.22f, -0.5f}};
    // The edge is darker than the flat faces so that the arrow's thickness can be made out.
    const std::array<float, 4> top{1, 1, 1, 0}, side{0.8f, 0.8f, 0.8f, 0};
    for (float y : {0.5f, -0.5f}) {
        const Vector3 n{0, y > 0 ? 1.f : -1.f, 0};
        const auto base = static_cast<uint16_t>(v.size());
        for (const auto& p : outline) v.push_back({{p[0], y, p[1]}, {n.x, n.y, n.z}, {top[0], top[1], top[2], top[3]}});
        // The head and the shaft as two fans; wound to face out on each side.
        const uint16_t tris[][3] = {{2, 3, 4}, {0, 1, 5}, {0, 5, 6}};
        for (const auto& t : tris) {
            if (y > 0) {
                for (int k = 2; k >= 0; --k) idx.push_back(static_cast<uint16_t>(base + t[k]));
            } else {
                for (int k = 0; k < 3; ++k) idx.push_back(static_cast<uint16_t>(base + t[k]));
            }
        }
    }
    // A wall for each of the outline's seven edges; the modulo joins the last point back to the
    // first.
    for (int i = 0; i < 7; ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % 7];
        const Vector3 n = Vector3{b[1] - a[1], 0, -(b[0] - a[0])}.Normalized();  // outwards
        AddQuad(v, idx, {a[0], -0.5f, a[1]}, {a[0], 0.5f, a[1]}, {b[0], 0.5f, b[1]}, {b[0], -0.5f, b[1]}, n, side);
    }
}

// The element at row r and column c is m[c * 4 + r], the layout glUniformMatrix4fv takes without
// transposing. Mul(a, b) applies b first and then a, as in projection times view.
struct Mat4 {
    std::array<float, 16> m{};  // column-major
    static Mat4 Mul(const Mat4& a, const Mat4& b) {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += a.m[k * 4 + rr] * b.m[c * 4 + k];
                r.m[c * 4 + rr] = s;
            }
        return r;
    }
};

// General 4x4 inverse (the sky needs the inverse of the view-projection).
bool Invert(const Mat4& in, Mat4& out) {
    // Cofactors divided by the determinant. It works on the flat array whichever way rows and
    // columns run, since the inverse of a transpose is the transpose of the inverse.
    const float* m = in.m.data();
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Too close to singular to divide by: `out` stays as it was, and DrawWorld leaves the sky
    // undrawn.
    if (std::fabs(det) < 1e-12f) return false;
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) out.m[static_cast<size_t>(i)] = inv[i] * det;
    return true;
}

// The world's program for one count of lights, with its uniforms.
struct WorldProgram {
    // Zero until World has built it. A location of -1, for a uniform this variant does not have,
    // is ignored by GL when set.
    GLuint id = 0;
    int spots = 0, lamps = 0;  // headlights, street lights per shape
    GLint viewProj = -1, sunDir = -1, sunColor = -1, ambient = -1, fogColor = -1, fog = -1, camPos = -1, spotPos = -1,
          spotDir = -1, spotColor = -1, pointPos = -1, pointColor = -1;
};

// Headlights (none, or a bus's two) the world's programs are built for.
constexpr int kSpotCounts[] = {0, 2};
// Sizes the shader's lamp arrays through MAX_LAMPS as well as the arrays in DrawWorld. The
// insertion there also has the number 8 written out, so both must change together.
constexpr int kMaxLamps = 8;  // street lights in a frame: the nearest lit ones

// One particle of an emitter, kept in world space and advanced by DrawPuffs. Age and life are in
// seconds; the size is the one at birth, and the drawn size is worked out from the age.
struct Puff {
    Vector3 pos, vel;
    float age = 0, life = 1, size = 1;
};

}  // namespace

// Everything that outlives a frame, plus scratch lists kept so their memory is reused. Many fields
// are hand-overs between passes: Camera fills the camera fields for Visible, DrawWorld and
// DrawPuffs, and DrawWorld fills lampAt before it calls Add.
struct Renderer::Impl {
    Font font;
    Painter painter{font};
    std::string notice;
    // Compared with the `seconds` passed to Draw. The starting value is below any clock that
    // counts up from zero, so no notice shows at first.
    double noticeUntil = -1;
    // By headlights and by lamp class; built when first needed.
    std::array<std::array<WorldProgram, kLampClasses>, 2> worlds;
    GLuint sky = 0, puffs = 0, stretch = 0;
    std::array<GLuint, 3> ui{};  // by PrimShader
    std::array<GLint, 3> uScreen{-1, -1, -1};
    // Indexed by the numeric value of Shape, as `batches` is, so a new shape means enlarging both
    // and giving it a mesh in Init.
    std::array<Mesh, 5> meshes;  // by Shape
    std::array<std::array<std::vector<Instance>, kLampClasses>, 5> batches;  // by Shape, by lamp class
    // The frame's street lights (the lit ones nearest the camera).
    int lampCount = 0;
    // In the same order as the positions sent to the shader; an index stored in Instance::lamps is
    // valid for both.
    std::array<Vector3, kMaxLamps> lampAt;
    GLuint quadVbo = 0, uiVao = 0, uiInst = 0, puffVao = 0, puffInst = 0, skyVao = 0, atlas = 0;
    // Counted in different units: prims for the UI's buffer, single floats for the puffs'.
    size_t uiCapacity = 0, puffCapacity = 0;
    // The font version last uploaded to the atlas texture; DrawUi uploads again when the font's
    // differs.
    uint64_t atlasVersion = 0;
    std::vector<float> puffData;
    std::vector<Puff> puffList;
    std::unordered_map<uint64_t, float> spawnDebt;  // per emitter, puffs owed
    std::vector<std::pair<float, Instance>> planes;  // sorted small to large
    std::vector<std::pair<float, Instance>> solids;  // boxes, sorted near to far
    // Uniform locations.
    GLint sInv = -1, sSky = -1, sHorizon = -1;
    GLint pViewProj = -1, pRight = -1, pUp = -1, pColor = -1;
    GLint uAtlasLoc = -1, stScene = -1;
    // The frame's camera.
    Mat4 viewProj;
    Vector3 camPos, camFwd, camRight, camUp;
    float tanHalfY = 0.5f, aspect = 1;
    bool haveCamera = false;
    // The world's offscreen target when it is drawn below the window's resolution.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;  // a texture and a renderbuffer
    // The size the target's storage was last made for, which lets Target return early while the
    // scale holds still.
    int sceneW = 0, sceneH = 0;
    float fixedScale = 0;  // 0: chosen from the frame time
    bool skipUi = false, skipStretch = false;  // benchmarks weigh the passes
    // The part of the window's width and height the world is drawn at, 1 being full size. Adapt
    // owns it, together with the smoothed frame time and the count of frames since the last
    // change.
    float scale = 1;
    double lastDraw = 0, smoothed = 0;
    int sinceChange = 0;

    const WorldProgram* World(int spots, size_t lampClass);
    void Add(Shape shape, Instance in);
    void MakeMesh(Shape shape, const std::vector<Vertex>& v, const std::vector<uint16_t>& idx);
    void Upload(InstanceSet& set, const std::vector<Instance>& inst);
    void Camera(const FrameView& v, int w, int h);
    bool Visible(const Drawable& d, const FrameView& v) const;
    int DrawWorld(const FrameView& v, int& shapes, int& culled, bool withSky);
    void AddTiles(const Drawable& d, const FrameView& v, int& culled);
    int DrawPuffs(const FrameView& v, double dt);
    int DrawUi(int w, int h);
    void Adapt(double dt);
    bool Target(int w, int h);
};

namespace {

// Real time from a clock that does not jump when the system time is set. Adapt needs it because
// the `dt` given to Draw is the caller's and need not match how long frames really take.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The world's resolution follows the frame time: a slow frame shrinks it (the
// cost is filling pixels, which go with the square of the scale), a quick one
// grows it back to the window's. The UI is always drawn at full resolution.
constexpr double kSlowFrame = 1.0 / 36, kQuickFrame = 1.0 / 50, kAimFrame = 1.0 / 40;
// Half of each side, which is a quarter of the pixels: the least the automatic scale goes down to.
constexpr float kMinScale = 0.5f;
// Gives the smoothed time a chance to show the effect of one change before the next is decided.
constexpr int kFramesBetweenChanges = 8;

// Planes wider than this are drawn in tiles of at most this size (metres); tiles
// overlap by a centimetre so no crack opens between them.
constexpr float kTile = 64, kTileOverlap = 0.01f;

}  // namespace

// Measures from one Draw to the next and moves `scale` a step at a time. lastDraw is updated
// before the early returns, so a frame that is not counted still marks where the next one starts.
void Renderer::Impl::Adapt(double dt) {
    const double now = WallSeconds();
    const double last = lastDraw;
    lastDraw = now;
    if (fixedScale > 0) {
        scale = fixedScale;
        return;
    }
    // A redraw of the same frame (a screenshot) says nothing of the frame rate.
    if (dt <= 0 || last <= 0) return;
    // A long stall, such as a window left in the background, counts as a quarter of a second at
    // most, so one gap cannot dominate the average.
    const double frame = std::min(now - last, 0.25);
    // A running average that gives the newest frame 15 percent. The first measured frame is taken
    // whole, or the average would have to climb from zero.
    smoothed = smoothed > 0 ? smoothed * 0.85 + frame * 0.15 : frame;
    if (++sinceChange < kFramesBetweenChanges) return;
    if (smoothed > kSlowFrame) {
        // Cost follows the area, so the side shrinks by the square root of the time ratio. At 30
        // ms: sqrt(25 / 30) = 0.91, so a scale of 1 becomes 0.91. The clamp limits one step to
        // between 3 and 20 percent.
        const auto k = static_cast<float>(std::clamp(std::sqrt(kAimFrame / smoothed), 0.8, 0.97));
        scale = std::max(kMinScale, scale * k);
        sinceChange = 0;
    } else if (smoothed < kQuickFrame && scale < 1) {
        // Growing is gentler than shrinking can be: 6 percent on each side is about 12 percent
        // more pixels. From 0.5 it takes 12 such steps to be back at 1.
        scale = std::min(1.0f, scale * 1.06f);
        sinceChange = 0;
    }
}

// Makes the offscreen objects on first use and afterwards only replaces their storage when the
// size changes.
bool Renderer::Impl::Target(int w, int h) {
    if (sceneFbo && w == sceneW && h == sceneH) return true;
    if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenTextures(1, &sceneColor);
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        // The default minifying filter expects mipmaps, which this texture lacks, and would leave
        // it incomplete; linear also smooths the stretch.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Without clamping, samples at the border would blend in the opposite edge of the picture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &sceneDepth);
    }
    sceneW = w;
    sceneH = h;
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Back to the window's framebuffer, so a caller must bind the target itself, as Draw does.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

// The GL handles in Impl start at zero; Init makes the objects, so it needs a current context and
// this constructor's own fields do not.
Renderer::Renderer() : impl_(new Impl) {}

// The GL context the objects were made in must still be current here. GL skips names that are zero
// in these delete calls.
Renderer::~Renderer() {
    if (impl_->sky) {
        for (auto& row : impl_->worlds)
            for (WorldProgram& w : row)
                if (w.id) glDeleteProgram(w.id);
        glDeleteProgram(impl_->sky);
        glDeleteProgram(impl_->puffs);
        for (GLuint u : impl_->ui) glDeleteProgram(u);
        glDeleteProgram(impl_->stretch);
        for (Mesh& m : impl_->meshes) {
            for (InstanceSet& set : m.sets) {
                glDeleteVertexArrays(1, &set.vao);
                glDeleteBuffers(1, &set.buffer);
            }
            GLuint bufs[] = {m.vbo, m.ibo};
            glDeleteBuffers(2, bufs);
        }
        GLuint bufs[] = {impl_->quadVbo, impl_->uiInst, impl_->puffInst};
        glDeleteBuffers(3, bufs);
        GLuint vaos[] = {impl_->uiVao, impl_->puffVao, impl_->skyVao};
        glDeleteVertexArrays(3, vaos);
        glDeleteTextures(1, &impl_->atlas);
        if (impl_->sceneFbo) {
            glDeleteFramebuffers(1, &impl_->sceneFbo);
            glDeleteTextures(1, &impl_->sceneColor);
            glDeleteRenderbuffers(1, &impl_->sceneDepth);
        }
    }
    delete impl_;
}

// Uploads one shape's vertices and indices and sets up an array object per lamp class. Meant to
// run once per shape: it creates fresh buffers and does not release earlier ones.
void Renderer::Impl::MakeMesh(Shape shape, const std::vector<Vertex>& v, const std::vector<uint16_t>& idx) {
    Mesh& m = meshes[static_cast<size_t>(shape)];
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    m.indexCount = static_cast<GLsizei>(idx.size());
    for (InstanceSet& set : m.sets) {
        glGenVertexArrays(1, &set.vao);
        glBindVertexArray(set.vao);
        // Attribute pointers remember the buffer bound when they are set, so the vertex buffer is
        // bound again for each set, after the instance buffer of the previous one took its place.
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, tint)));
        // The index buffer's binding belongs to the array object, so it has to be repeated in
        // each. The data goes in once, with the first set, since the buffer is shared.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        if (&set == &m.sets[0])
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(),
                         GL_STATIC_DRAW);
        glGenBuffers(1, &set.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, set.buffer);
        // Shader location, number of floats and offset for each instance attribute; it must match
        // both Instance and the layout lines of kWorldVs.
        const struct {
            GLuint loc;
            GLint n;
            size_t off;
        } attrs[] = {{3, 3, offsetof(Instance, pos)}, {4, 4, offsetof(Instance, rot)}, {5, 3, offsetof(Instance, size)},
                     {6, 4, offsetof(Instance, color)}, {7, 4, offsetof(Instance, lamps)}};
        for (const auto& a : attrs) {
            glEnableVertexAttribArray(a.loc);
            glVertexAttribPointer(a.loc, a.n, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(a.off));
            // Advance once per instance instead of once per vertex.
            glVertexAttribDivisor(a.loc, 1);
        }
    }
    // Unbound so that index bindings made later do not end up in the last set's array object.
    glBindVertexArray(0);
}

// Needs a current GL context. Stops at the first thing that fails and returns false with the
// reason in `error`; Draw counts on the programs, meshes and buffers made here.
bool Renderer::Init(std::string& error) {
    Impl& I = *impl_;
    const char* fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (!I.font.Load(fontFile, error)) return false;
    // The lights of a day and of a night: built now, so a shader's error shows at start-up.
    if (!I.World(0, 0) || !I.World(2, kLampClasses - 1)) return (error = "the world's shaders do not build", false);
    if (!(I.sky = Program(kSkyVs, kSkyFs, error))) return false;
    if (!(I.puffs = Program(kPuffVs, kPuffFs, error))) return false;
    // In the order of PrimShader's enumerators, because DrawUi picks the program by a draw's
    // shader value.
    const char* uiFs[] = {kUiPlainFs, kUiGlyphFs, kUiShapeFs};
    for (size_t i = 0; i < I.ui.size(); ++i) {
        if (!(I.ui[i] = Program(kUiVs, uiFs[i], error))) return false;
        I.uScreen[i] = glGetUniformLocation(I.ui[i], "uScreen");
    }
    if (!(I.stretch = Program(kStretchVs, kStretchFs, error))) return false;
    auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    I.sInv = loc(I.sky, "uInvViewProj");
    I.sSky = loc(I.sky, "uSky");
    I.sHorizon = loc(I.sky, "uHorizon");
    I.pViewProj = loc(I.puffs, "uViewProj");
    I.pRight = loc(I.puffs, "uRight");
    I.pUp = loc(I.puffs, "uUp");
    I.pColor = loc(I.puffs, "uColor");
    I.uAtlasLoc = loc(I.ui[static_cast<size_t>(PrimShader::Glyph)], "uAtlas");
    I.stScene = loc(I.stretch, "uScene");

    std::vector<Vertex> v;
    std::vector<uint16_t> idx;
    // Meshes are one unit in size and centred on the origin, so an instance's size is in metres
    // and its position is the shape's middle. `v` and `idx` are emptied between shapes because the
    // Add and Make helpers append.
    AddBox(v, idx, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    I.MakeMesh(Shape::Box, v, idx);
    v.clear();
    idx.clear();
    MakeCylinder(v, idx);
    I.MakeMesh(Shape::Cylinder, v, idx);
    v.clear();
    idx.clear();
    // One quad facing up at height 0. With back faces culled it cannot be seen from below.
    AddQuad(v, idx, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0}, {1, 1, 1, 0});
    I.MakeMesh(Shape::Plane, v, idx);
    v.clear();
    idx.clear();
    MakeFigure(v, idx);
    I.MakeMesh(Shape::Figure, v, idx);
    v.clear();
    idx.clear();
    MakeArrow(v, idx);
    I.MakeMesh(Shape::Arrow, v, idx);

    // The unit quad the UI and the puffs are drawn from.
    const float quad[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenBuffers(1, &I.quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, I.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);

    // Attribute 0 takes the quad buffer that is still bound from the upload above; the instance
    // attributes take uiInst, bound after it. The order of these binds decides what each attribute
    // reads.
    glGenVertexArrays(1, &I.uiVao);
    glBindVertexArray(I.uiVao);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &I.uiInst);
    glBindBuffer(GL_ARRAY_BUFFER, I.uiInst);
    // UiPrim is four groups of four floats, so attribute a starts (a - 1) * 16 bytes in: rect,
    // color, uv, params at locations 1 to 4. DrawUi sets these pointers again for each draw.
    for (GLuint a = 1; a <= 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(UiPrim), reinterpret_cast<void*>((a - 1) * 4 * sizeof(float)));
        glVertexAttribDivisor(a, 1);
    }

    glGenVertexArrays(1, &I.puffVao);
    glBindVertexArray(I.puffVao);
    glBindBuffer(GL_ARRAY_BUFFER, I.quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &I.puffInst);
    glBindBuffer(GL_ARRAY_BUFFER, I.puffInst);
    glEnableVertexAttribArray(1);
    // Five floats to a puff: centre and size in the first attribute, opacity in the second, the
    // order in which DrawPuffs writes them.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    // Has no attributes: the sky and the stretch build their triangle from gl_VertexID.
    glGenVertexArrays(1, &I.skyVao);
    glBindVertexArray(0);

    glGenTextures(1, &I.atlas);
    glBindTexture(GL_TEXTURE_2D, I.atlas);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The atlas has one byte per texel and GL assumes rows padded to four bytes by default. The
    // setting stays in force and also serves the uploads in DrawUi.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage without content; DrawUi fills it once the font's version differs from atlasVersion,
    // which starts at 0.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    // Room made up front so that usual frames do not allocate; larger ones still work, since the
    // vectors grow.
    for (auto& shape : I.batches)
        for (auto& b : shape) b.reserve(1024);
    I.planes.reserve(2048);
    I.solids.reserve(8192);
    I.puffList.reserve(512);
    I.puffData.reserve(512 * 5);
    // GL errors are sticky, so a single check here catches one raised anywhere in the set-up
    // above.
    return glGetError() == GL_NO_ERROR || (error = "GL error during set-up", false);
}

// Finds the program for a number of headlights and a lamp class, building it on first use. Any
// positive `spots` picks the two-headlight variant, and a class too high is brought down to the
// last. Returns null if it does not build; the id then stays 0, so a later call tries again.
const WorldProgram* Renderer::Impl::World(int spots, size_t lampClass) {
    const size_t si = spots > 0 ? 1 : 0, li = std::min(lampClass, kLampClasses - 1);
    WorldProgram& w = worlds[si][li];
    if (w.id) return &w;
    // The version line has to come first in a shader, so it is put here with the defines and not
    // in the shared sources. kLampReach is a float, which to_string writes as 26.000000; GLSL ES
    // does not turn a bare 26 into a float by itself.
    const std::string defines = "#version 300 es\n#define SPOTS " + std::to_string(kSpotCounts[si]) + "\n#define LAMPS " +
                                std::to_string(kLampCounts[li]) + "\n#define MAX_LAMPS " + std::to_string(kMaxLamps) +
                                "\n#define LAMP_REACH " + std::to_string(kLampReach) + "\n";
    const std::string vs = defines + kWorldVs, fs = defines + kWorldFs;
    std::string error;
    w.id = Program(vs.c_str(), fs.c_str(), error);
    if (!w.id) return nullptr;
    w.spots = kSpotCounts[si];
    w.lamps = kLampCounts[li];
    auto loc = [&w](const char* n) { return glGetUniformLocation(w.id, n); };
    w.viewProj = loc("uViewProj");
    w.sunDir = loc("uSunDir");
    w.sunColor = loc("uSunColor");
    w.ambient = loc("uAmbient");
    w.fogColor = loc("uFogColor");
    w.fog = loc("uFog");
    w.camPos = loc("uCamPos");
    w.spotPos = loc("uSpotPos");
    w.spotDir = loc("uSpotDir");
    w.spotColor = loc("uSpotColor");
    w.pointPos = loc("uPointPos");
    w.pointColor = loc("uPointColor");
    return &w;
}

// Replaces the set's instances from the start of its buffer. When it is too small it gets at least
// double the room: with 100 held, 150 needed gives 200, and 300 needed gives 300. It never
// shrinks.
void Renderer::Impl::Upload(InstanceSet& set, const std::vector<Instance>& inst) {
    glBindBuffer(GL_ARRAY_BUFFER, set.buffer);
    const size_t bytes = inst.size() * sizeof(Instance);
    if (inst.size() > set.capacity) {
        set.capacity = std::max(inst.size(), set.capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(set.capacity * sizeof(Instance)), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), inst.data());
}

// Into its shape's batch of the count of street lights that reach it: the nearest
// four of them when more do.
void Renderer::Impl::Add(Shape shape, Instance in) {
    // Lamps are tested against the shape's bounding sphere, half the diagonal of its size, so
    // rotation does not matter. Requires lampAt and lampCount from this frame.
    const Vector3 at{in.pos[0], in.pos[1], in.pos[2]};
    const float radius = 0.5f * Vector3{in.size[0], in.size[1], in.size[2]}.Magnitude();
    std::array<std::pair<float, int>, kMaxLamps> near;
    int n = 0;
    for (int i = 0; i < lampCount; ++i) {
        // The distance from the lamp to the sphere's surface, negative when the lamp is inside it.
        // A large shape can thus be reached by a lamp far from its centre.
        const float d = (lampAt[static_cast<size_t>(i)] - at).Magnitude() - radius;
        if (d < kLampReach) near[static_cast<size_t>(n++)] = {d, i};
    }
    // Puts just the nearest four in front, in order; the others are dropped by the next line.
    if (n > 4) std::partial_sort(near.begin(), near.begin() + 4, near.begin() + n);
    n = std::min(n, 4);
    for (int i = 0; i < 4; ++i) in.lamps[i] = i < n ? static_cast<float>(near[static_cast<size_t>(i)].second) : -1.0f;
    // The smallest class with room: three lamps go into the class of four, with the last index
    // left at -1, which the shader draws as black light. n is at most 4, the last count, so the
    // loop ends.
    size_t cls = 0;
    while (kLampCounts[cls] < n) ++cls;
    batches[static_cast<size_t>(shape)][cls].push_back(in);
}

// Has to run before Visible, DrawWorld and DrawPuffs, which read what it sets. Without a valid
// camera just haveCamera changes and the matrices keep their old values, so callers test that flag
// first.
void Renderer::Impl::Camera(const FrameView& v, int w, int h) {
    const engine::CameraView& c = v.camera;
    haveCamera = c.valid;
    if (!c.valid) return;
    camPos = c.position;
    camFwd = c.rotation * Vector3::Forward();
    camRight = c.rotation * Vector3::Right();
    camUp = c.rotation * Vector3::Up();
    // View: right, up and back as rows (a right-handed eye space, looking down -z).
    Mat4 view;
    const Vector3 back = -camFwd;
    const Vector3 rows[3] = {camRight, camUp, back};
    for (int r = 0; r < 3; ++r) {
        view.m[static_cast<size_t>(0 * 4 + r)] = rows[r].x;
        view.m[static_cast<size_t>(1 * 4 + r)] = rows[r].y;
        view.m[static_cast<size_t>(2 * 4 + r)] = rows[r].z;
        // The last column moves the camera to the origin: its position measured along each axis,
        // negated.
        view.m[static_cast<size_t>(3 * 4 + r)] = -Vector3::Dot(rows[r], camPos);
    }
    view.m[15] = 1;
    aspect = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1;
    // Half the vertical field of view, given in degrees; the horizontal one follows from the
    // aspect. Visible uses the same tangent.
    tanHalfY = std::tan(c.fieldOfView * engine::kDegToRad / 2);
    // The near plane is 0.3 ahead. A far plane of at least 1 stays beyond it, so the divisions by
    // n - far below cannot hit zero.
    const float f = 1 / tanHalfY, n = 0.3f, far = std::max(c.farClipPlane, 1.0f);
    Mat4 proj;
    proj.m[0] = f / aspect;
    proj.m[5] = f;
    proj.m[10] = (far + n) / (n - far);
    // Makes w the distance ahead of the camera, since eye space looks down -z; dividing by it
    // gives perspective. Together with m[10] and m[14], depth runs from -1 at the near plane to 1
    // at the far one.
    proj.m[11] = -1;
    proj.m[14] = 2 * far * n / (n - far);
    viewProj = Mat4::Mul(proj, view);
}

// Tests a drawable's bounding sphere against layers, distance and the view's edges, cheapest
// questions largely first. It errs towards drawing: a shape just outside may pass, which costs
// time but leaves no hole.
bool Renderer::Impl::Visible(const Drawable& d, const FrameView& v) const {
    const Vector3 rel = d.position - camPos;
    const float radius = 0.5f * d.size.Magnitude();
    const float depth = Vector3::Dot(rel, camFwd);
    // A layer outside 0 to 31 counts as layer 0, which keeps the shift and the array index below
    // in range.
    const int layer = d.layer >= 0 && d.layer < 32 ? d.layer : 0;
    if (v.camera.cullingMask != -1 && !(v.camera.cullingMask & (1 << layer))) return false;
    // Zero or less means the layer has no cull distance of its own; the far plane stands in for it
    // further down.
    float reach = v.camera.layerCullDistances[static_cast<size_t>(layer)];
    // Scenery the following camera swings through (a tree by the kerb) would fill
    // the screen and hide the bus: it is not drawn while the camera is inside it.
    // Inside its box, not its bounding sphere: a block's wide, flat pavement must
    // not vanish as the camera passes beside it.
    if (reach > 0 && rel.Magnitude() < radius + 1) {
        // The camera's place as seen from the drawable, turned into its own axes, so a plain box
        // test works however it is rotated. The box is widened by a metre on every side.
        const Vector3 local = d.rotation.Inverse() * (rel * -1.0f);
        if (std::fabs(local.x) < d.size.x / 2 + 1 && std::fabs(local.y) < d.size.y / 2 + 1 &&
            std::fabs(local.z) < d.size.z / 2 + 1)
            return false;
    }
    if (reach <= 0) reach = v.camera.farClipPlane;
    if (rel.Magnitude() - radius > reach) return false;
    // The whole sphere lies behind the camera.
    if (depth < -radius) return false;
    const float x = Vector3::Dot(rel, camRight), y = Vector3::Dot(rel, camUp);
    // The view's sides slant, so a sphere touches them from further out than its radius: by radius
    // * sqrt(1 + t * t), t being the tangent of the half angle. At 60 degrees and 16:9, t is 1.03
    // sideways and the factor 1.43, which 1.5 covers; it does so up to t of about 1.1.
    const float slack = radius * 1.5f;
    if (std::fabs(x) > std::max(depth, 0.0f) * tanHalfY * aspect + slack) return false;
    if (std::fabs(y) > std::max(depth, 0.0f) * tanHalfY + slack) return false;
    return true;
}

// A plane wider than a tile is drawn as tiles, and only those the camera can reach.
// One quad kilometres across, cut by the near plane, leaves corners millions of
// pixels off the screen; some rasterisers (the browser's software one among them)
// then interpolate its depth so loosely that the ground comes through the roads
// laid a few centimetres above it, at some target sizes and not others.
void Renderer::Impl::AddTiles(const Drawable& d, const FrameView& v, int& culled) {
    const float area = d.size.x * d.size.z;  // sorted as the whole plane: the ground stays last
    // A plane 1000 m wide gets ceil(1000 / 64) = 16 tiles of 62.5 m, so tiles divide the plane
    // evenly and none is cut short.
    const int nx = std::max(1, static_cast<int>(std::ceil(d.size.x / kTile)));
    const int nz = std::max(1, static_cast<int>(std::ceil(d.size.z / kTile)));
    const float tw = d.size.x / static_cast<float>(nx), td = d.size.z / static_cast<float>(nz);
    // The tiles' index range around the camera, in the plane's own frame.
    const Vector3 local = d.rotation.Inverse() * (camPos - d.position);
    // One tile more than the camera sees, so a tile that is only partly within range is still
    // considered.
    const float reach = std::max(v.camera.farClipPlane, 1.0f) + kTile;
    auto range = [reach](float at, float size, float step, int n, int& lo, int& hi) {
        // Clamped while still a float, since converting a value too large for an int is undefined.
        // With the 16 tiles above, the camera over the middle and a far plane of 300, reach is
        // 364: (500 - 364) / 62.5 gives 2 and (500 + 364) / 62.5 rounds up to 14, so tiles 2 to 13
        // remain.
        lo = static_cast<int>(std::clamp(std::floor((at - reach + size / 2) / step), 0.0f, static_cast<float>(n)));
        hi = static_cast<int>(std::clamp(std::ceil((at + reach + size / 2) / step), 0.0f, static_cast<float>(n)));
    };
    int x0, x1, z0, z1;
    range(local.x, d.size.x, tw, nx, x0, x1);
    range(local.z, d.size.z, td, nz, z0, z1);
    Drawable tile = d;
    tile.size = {tw + kTileOverlap, d.size.y, td + kTileOverlap};
    for (int i = x0; i < x1; ++i)
        for (int k = z0; k < z1; ++k) {
            // The tile's centre from the plane's centre, in the plane's own frame; tile 0 of the
            // example lies at -468.75.
            const Vector3 off{tw * (static_cast<float>(i) + 0.5f) - d.size.x / 2, 0,
                              td * (static_cast<float>(k) + 0.5f) - d.size.z / 2};
            tile.position = d.position + d.rotation * off;
            if (!Visible(tile, v)) {
                // Counts tiles that were looked at and rejected; those outside the index range are
                // not counted.
                ++culled;
                continue;
            }
            planes.emplace_back(area, Instance{{tile.position.x, tile.position.y, tile.position.z},
                                               {d.rotation.x, d.rotation.y, d.rotation.z, d.rotation.w},
                                               {tile.size.x, std::max(d.size.y, 0.001f), tile.size.z},
                                               {d.color.r, d.color.g, d.color.b, d.unlit ? 0.0f : 1.0f},
                                               {-1, -1, -1, -1}});
        }
}

// Collects the lights, sorts the visible drawables into batches, draws them and then fills the
// rest with sky. Returns its draw calls and adds to `shapes` and `culled` instead of resetting
// them. Camera must have run for this view.
int Renderer::Impl::DrawWorld(const FrameView& v, int& shapes, int& culled, bool withSky) {
    // The sun: the first directional light; the spots: headlights that are on.
    Vector3 sunDir{0.3f, -0.8f, 0.5f};
    // Together with the direction above, the sun used when the view has no directional light. An
    // entry in the view replaces both, even one of zero intensity.
    Color sun{0.75f, 0.75f, 0.72f, 1};
    int spots = 0;
    float spotPos[6] = {}, spotDir[6] = {}, spotColor[6] = {};
    bool haveSun = false;
    for (const engine::LightView& l : v.lights) {
        if (l.type == engine::LightType::Directional && !haveSun) {
            haveSun = true;
            sunDir = l.direction.Normalized();
            sun = {l.color.r * l.intensity * 0.75f, l.color.g * l.intensity * 0.75f, l.color.b * l.intensity * 0.72f, 1};
        } else if (l.type == engine::LightType::Spot && spots == 0 && l.intensity > 0) {
            // A bus's headlights: one light, drawn as the two lamps either side of its nose,
            // aimed a little down so they light the road ahead.
            const float k = std::min(l.intensity, 3.0f) * 0.9f;
            // The shader puts the two lamps square to this direction. That holds because `side` is
            // a cross product with it, so the aim must be tilted before the side is taken.
            const Vector3 dir = (l.direction + Vector3{0, -0.08f, 0}).Normalized();
            Vector3 side = Vector3::Cross(Vector3::Up(), dir);
            // Lamps sit 0.9 m to either side. For a beam straight up or down the cross product can
            // vanish and has no direction to normalise, so both lamps then share one place.
            side = side.SqrMagnitude() > 0 ? side.Normalized() * 0.9f : Vector3{};
            // Leaves `spots` at 2, so further spot lights in the view are passed over.
            for (float lamp : {-1.0f, 1.0f}) {
                const Vector3 at = l.position + side * lamp;
                for (int i = 0; i < 3; ++i) {
                    spotPos[spots * 3 + i] = i == 0 ? at.x : i == 1 ? at.y : at.z;
                    spotDir[spots * 3 + i] = i == 0 ? dir.x : i == 1 ? dir.y : dir.z;
                }
                spotColor[spots * 3 + 0] = l.color.r * k;
                spotColor[spots * 3 + 1] = l.color.g * k * 0.97f;
                spotColor[spots * 3 + 2] = l.color.b * k * 0.85f;
                ++spots;
            }
        }
    }
    // Street lights: the lit ones nearest the camera, at most eight.
    int points = 0;
    // Kept sorted by squared distance, nearest first. Slots past `points` stay zero, which is
    // black light.
    float pointPos[kMaxLamps * 3] = {}, pointColor[kMaxLamps * 3] = {}, pointDist[kMaxLamps] = {};
    for (const engine::LightView& l : v.lights) {
        if (l.type != engine::LightType::Point || l.intensity <= 0) continue;
        const float d = (l.position - camPos).SqrMagnitude();
        // The slot to try first: the next free one, or 8, just past the end, once the list is
        // full. In that case a nearer light moves down from there and pushes out the entry in slot
        // 7.
        int at = points < 8 ? points++ : 8;
        // Insertion by distance; the farthest of nine falls off the end.
        while (at > 0 && pointDist[at - 1] > d) {
            if (at < 8) {
                pointDist[at] = pointDist[at - 1];
                for (int i = 0; i < 3; ++i) {
                    pointPos[at * 3 + i] = pointPos[(at - 1) * 3 + i];
                    pointColor[at * 3 + i] = pointColor[(at - 1) * 3 + i];
                }
            }
            --at;
        }
        // The list was full and this light is no nearer than the farthest one kept.
        if (at >= 8) continue;
        pointDist[at] = d;
        const float k = std::min(l.intensity, 3.0f) * 1.1f;
        const float p[3] = {l.position.x, l.position.y, l.position.z}, c[3] = {l.color.r * k, l.color.g * k, l.color.b * k};
        for (int i = 0; i < 3; ++i) {
            pointPos[at * 3 + i] = p[i];
            pointColor[at * 3 + i] = c[i];
        }
    }
    // Handed to Add, which must not run before this point; the indices it stores refer to this
    // same order.
    lampCount = points;
    for (int i = 0; i < points; ++i) lampAt[static_cast<size_t>(i)] = {pointPos[i * 3], pointPos[i * 3 + 1], pointPos[i * 3 + 2]};
    // Clearing keeps the memory from earlier frames.
    for (auto& shape : batches)
        for (auto& b : shape) b.clear();
    planes.clear();
    solids.clear();
    for (const Drawable& d : v.drawables) {
        if (!Visible(d, v)) {
            ++culled;
            continue;
        }
        // A height of at least a millimetre keeps flat planes from having a size of zero, by which
        // the vertex shader divides normals. The lamps here are placeholders that Add fills in.
        Instance in{{d.position.x, d.position.y, d.position.z},
                    {d.rotation.x, d.rotation.y, d.rotation.z, d.rotation.w},
                    {d.size.x, std::max(d.size.y, 0.001f), d.size.z},
                    {d.color.r, d.color.g, d.color.b, d.unlit ? 0.0f : 1.0f},
                    {-1, -1, -1, -1}};
        // A plane of an absurd or non-finite size stays one quad.
        if (d.shape == Shape::Plane && (d.size.x > kTile || d.size.z > kTile) && d.size.x * d.size.z < 1e12f)
            AddTiles(d, v, culled);
        else if (d.shape == Shape::Plane)
            planes.emplace_back(d.size.x * d.size.z, in);
        else if (d.shape == Shape::Box)
            solids.emplace_back((d.position - camPos).SqrMagnitude(), in);
        else
            Add(d.shape, in);
    }
    // Near boxes first: the depth test then spares the shading of what they hide.
    std::sort(solids.begin(), solids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Instances of a batch are drawn in the order they were added, so the sorting carries over to
    // the GPU. Boxes in different lamp classes are drawn class by class, each class near to far.
    for (const auto& p : solids) Add(Shape::Box, p.second);
    // Small flat things first, the ground last: each pixel is filled once.
    std::sort(planes.begin(), planes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& p : planes) Add(Shape::Plane, p.second);

    // Fog is fitted to the shortest layer distance so that shapes fade before they are culled.
    // With a far plane of 300 and a layer at 200, fog runs from 40 to 190 and things vanish at 200
    // in full fog.
    float reach = v.camera.farClipPlane;
    for (float d : v.camera.layerCullDistances)
        if (d > 0) reach = std::min(reach, d);
    // Uniforms belong to the program, so each variant used in a frame needs the whole set again.
    auto use = [&](const WorldProgram* prog) {
        glUseProgram(prog->id);
        glUniformMatrix4fv(prog->viewProj, 1, GL_FALSE, viewProj.m.data());
        glUniform3f(prog->sunDir, sunDir.x, sunDir.y, sunDir.z);
        glUniform3f(prog->sunColor, sun.r, sun.g, sun.b);
        // The constants added keep shapes from turning fully black in a view without ambient
        // light.
        glUniform3f(prog->ambient, v.ambient.r * 0.42f + 0.05f, v.ambient.g * 0.42f + 0.05f, v.ambient.b * 0.45f + 0.07f);
        glUniform3f(prog->fogColor, v.fogColor.r, v.fogColor.g, v.fogColor.b);
        if (v.fog)
            glUniform2f(prog->fog, reach * 0.2f, reach * 0.95f);
        else
            glUniform2f(prog->fog, 1e8f, 2e8f);
        // The fragment shader measures the fog's distance from here, so it is round about the
        // camera and does not shift when the view turns.
        glUniform3f(prog->camPos, camPos.x, camPos.y, camPos.z);
        if (prog->spots > 0) {
            glUniform3fv(prog->spotPos, prog->spots, spotPos);
            glUniform3fv(prog->spotDir, prog->spots, spotDir);
            glUniform3fv(prog->spotColor, prog->spots, spotColor);
        }
        if (prog->lamps > 0) {
            // The whole array goes out, zeros included; shapes refer to it by index.
            glUniform3fv(prog->pointPos, kMaxLamps, pointPos);
            glUniform3fv(prog->pointColor, kMaxLamps, pointColor);
        }
    };

    int calls = 0;
    // Near, solid things first so the depth test spares the pixels behind them.
    for (Shape s : {Shape::Box, Shape::Figure, Shape::Cylinder, Shape::Arrow, Shape::Plane})
        for (size_t cls = 0; cls < kLampClasses; ++cls) {
            // At most 20 batches, five shapes by four lamp classes, and the empty ones cost
            // nothing.
            auto& batch = batches[static_cast<size_t>(s)][cls];
            if (batch.empty()) continue;
            const WorldProgram* prog = World(spots, cls);
            // Without a program the batch is left out and the rest of the world is still drawn.
            if (!prog) continue;
            use(prog);
            InstanceSet& set = meshes[static_cast<size_t>(s)].sets[cls];
            Upload(set, batch);
            glBindVertexArray(set.vao);
            glDrawElementsInstanced(GL_TRIANGLES, meshes[static_cast<size_t>(s)].indexCount, GL_UNSIGNED_SHORT, nullptr,
                                    static_cast<GLsizei>(batch.size()));
            shapes += static_cast<int>(batch.size());
            ++calls;
        }
    // The sky fills what is left.
    Mat4 inv;
    if (withSky && Invert(viewProj, inv)) {
        glUseProgram(sky);
        glUniformMatrix4fv(sInv, 1, GL_FALSE, inv.m.data());
        glUniform3f(sSky, v.skyColor.r, v.skyColor.g, v.skyColor.b);
        // With fog the horizon takes the fog's colour, so distant shapes melt into it. Without it,
        // the horizon is a paler sky, capped at 1.
        const Color h = v.fog ? v.fogColor
                              : Color{std::min(1.0f, v.skyColor.r * 1.25f + 0.1f), std::min(1.0f, v.skyColor.g * 1.2f + 0.1f),
                                      std::min(1.0f, v.skyColor.b * 1.1f + 0.05f), 1};
        glUniform3f(sHorizon, h.r, h.g, h.b);
        glBindVertexArray(skyVao);
        glDepthFunc(GL_LEQUAL);
        // The sky is a backdrop and leaves the depth buffer as the world made it.
        glDepthMask(GL_FALSE);
        // The screen-filling triangle winds the other way from the world's outsides.
        glDisable(GL_CULL_FACE);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        ++calls;
    }
    return calls;
}

// Moves the puffs on by the frame's time, spawns new ones and uploads the living. Returns 1 if it
// issued a draw and 0 when none is alive.
int Renderer::Impl::DrawPuffs(const FrameView& v, double dt) {
    // A redraw with no time passed leaves the puffs where they are, and a long pause counts as a
    // tenth of a second.
    const float step = static_cast<float>(std::clamp(dt, 0.0, 0.1));
    for (const engine::EmitterView& e : v.emitters) {
        // Index and generation together, so an emitter that reuses an old index starts with a debt
        // of its own.
        const uint64_t key = (static_cast<uint64_t>(e.id.index) << 32) | e.id.generation;
        float& debt = spawnDebt[key];
        // Fractions carry over between frames: 10 puffs a second at 60 frames adds 0.17 a frame,
        // so one appears about every sixth frame whatever the frame rate.
        debt += e.rate * step;
        while (debt >= 1 && puffList.size() < 400) {
            debt -= 1;
            Puff p;
            p.pos = e.position;
            p.vel = e.direction * 1.2f + Vector3{0, 0.8f, 0};
            p.life = 1.6f;
            p.size = 0.25f + 0.08f * e.startSize;
            puffList.push_back(p);
        }
        // More than one puff can be owed here only when the cap of 400 stopped the loop.
        // Forgetting the backlog avoids a burst once there is room again.
        if (debt > 4) debt = 0;
    }
    puffData.clear();
    // Survivors are moved to the front of the same vector. `kept` never passes the entry being
    // read, so nothing is overwritten before its turn.
    size_t kept = 0;
    for (Puff& p : puffList) {
        p.age += step;
        if (p.age >= p.life) continue;
        p.pos += p.vel * step;
        const float t = p.age / p.life;
        // Over its life a puff grows to 3.5 times its size while its opacity falls from 0.45 to
        // nothing; halfway it is 2.25 times as large at 0.225.
        puffData.insert(puffData.end(), {p.pos.x, p.pos.y, p.pos.z, p.size * (1 + 2.5f * t), 0.45f * (1 - t)});
        puffList[kept++] = p;
    }
    puffList.resize(kept);
    if (puffData.empty()) return 0;
    glUseProgram(puffs);
    glUniformMatrix4fv(pViewProj, 1, GL_FALSE, viewProj.m.data());
    glUniform3f(pRight, camRight.x, camRight.y, camRight.z);
    glUniform3f(pUp, camUp.x, camUp.y, camUp.z);
    // The red part of the ambient light stands for day or night here, and picks a lighter or a
    // darker grey.
    const float grey = v.ambient.r > 0.5f ? 0.55f : 0.3f;
    glUniform3f(pColor, grey, grey, grey * 1.05f);
    glBindBuffer(GL_ARRAY_BUFFER, puffInst);
    if (puffData.size() > puffCapacity) {
        puffCapacity = std::max(puffData.size(), puffCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(puffCapacity * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(puffData.size() * sizeof(float)), puffData.data());
    glBindVertexArray(puffVao);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // The corners run -0.5..0.5 around the centre.
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(puffData.size() / 5));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    return 1;
}

// Sends the painter's prims as one buffer and draws them by its batches. Paint, and Notice if
// wanted, must have run first. Returns the number of draw calls.
int Renderer::Impl::DrawUi(int w, int h) {
    // Compared after painting, so a change painting made to the atlas reaches the texture before
    // the text is drawn.
    if (atlasVersion != font.version()) {
        atlasVersion = font.version();
        glBindTexture(GL_TEXTURE_2D, atlas);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Font::kAtlasSize, Font::kAtlasSize, GL_RED, GL_UNSIGNED_BYTE, font.atlas());
    }
    painter.Batch();
    const auto& prims = painter.batched();
    if (prims.empty()) return 0;
    // Must stay bound until the loop below is done: the attribute pointers set there read from
    // whichever array buffer is bound.
    glBindBuffer(GL_ARRAY_BUFFER, uiInst);
    if (prims.size() > uiCapacity) {
        uiCapacity = std::max(prims.size(), uiCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity * sizeof(UiPrim)), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(prims.size() * sizeof(UiPrim)), prims.data());
    for (size_t i = 0; i < ui.size(); ++i) {
        glUseProgram(ui[i]);
        glUniform2f(uScreen[i], static_cast<float>(w), static_cast<float>(h));
    }
    glUseProgram(ui[static_cast<size_t>(PrimShader::Glyph)]);
    glUniform1i(uAtlasLoc, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glBindVertexArray(uiVao);
    // The UI has no depth of its own; what is drawn later lies on top, which is why Batch keeps
    // overlapping prims in order.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the shaders give premultiplied colour
    int calls = 0;
    for (const UiDraw& d : painter.draws()) {
        if (d.count <= 0) continue;
        glUseProgram(ui[static_cast<size_t>(d.shader)]);
        if (d.clip) {
            glEnable(GL_SCISSOR_TEST);
            // Scissor coordinates count from the window's lower left corner, as the UI's rects do,
            // so no flip is needed. Negative sizes would be a GL error and leave the previous rect
            // in place, hence the limits at 0.
            glScissor(static_cast<GLint>(d.clipRect.x), static_cast<GLint>(d.clipRect.y),
                      static_cast<GLsizei>(std::max(0.0f, d.clipRect.width)),
                      static_cast<GLsizei>(std::max(0.0f, d.clipRect.height)));
        }
        // One instanced draw keeps its prims in order, so blending stays back to front.
        for (GLuint a = 1; a <= 4; ++a)
            glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(UiPrim),
                                  reinterpret_cast<void*>(static_cast<size_t>(d.first) * sizeof(UiPrim) + (a - 1) * 16));
        // GLES 3.0 has no first-instance argument, so the pointers were moved instead. A prim is
        // 64 bytes: for a draw starting at prim 10, attribute 2 begins at 640 + 16 = 656.
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, d.count);
        ++calls;
        // Otherwise the following draws, and the next frame's clear, would be cut to this rect.
        if (d.clip) glDisable(GL_SCISSOR_TEST);
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    return calls;
}

// Draws one frame to the window. `seconds` is the clock for the UI and the notice, `dt` the time
// the puffs move by; a `dt` of 0 redraws without moving them or touching the automatic scale.
void Renderer::Draw(const FrameView& v, int width, int height, double seconds, double dt) {
    Impl& I = *impl_;
    stats_ = {};
    I.Adapt(dt);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // World space is left-handed (x right, y up, z ahead): its outside faces turn
    // clockwise once in the eye space.
    glFrontFace(GL_CW);
    I.Camera(v, width, height);
    // The world goes to a smaller target when the frame is slow, then is stretched
    // over the window; the UI is drawn over it at the window's own resolution.
    int sw = width, sh = height;
    // Close enough to 1 is drawn straight to the window, which saves the stretch. Without a camera
    // there is no world to shrink.
    if (I.haveCamera && I.scale < 0.999f) {
        // A window of 1280 by 720 at a scale of 0.75 gives 960 by 540. Rounding can bring a tiny
        // window back to its full size, so the sizes are compared below, not the scale.
        sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * I.scale)));
        sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * I.scale)));
    }
    const bool offscreen = (sw != width || sh != height) && I.Target(sw, sh);
    if (!offscreen) sw = width, sh = height;
    stats_.worldWidth = I.haveCamera ? sw : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? I.sceneFbo : 0);
    glViewport(0, 0, sw, sh);
    // With a camera the sky fills every pixel the world leaves: no colour to clear.
    glClearColor(v.skyColor.r, v.skyColor.g, v.skyColor.b, 1);
    glClear(I.haveCamera && !offscreen ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (I.haveCamera) {
        stats_.drawCalls += I.DrawWorld(v, stats_.shapes, stats_.culled, true);
        stats_.drawCalls += I.DrawPuffs(v, dt);
    }
    if (offscreen && !I.skipStretch) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        // The stretched picture has to cover the window whatever the window's depth buffer holds,
        // and its triangle winds against the world's setting.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(I.stretch);
        glUniform1i(I.stScene, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, I.sceneColor);
        glBindVertexArray(I.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEnable(GL_DEPTH_TEST);
        ++stats_.drawCalls;
    }
    // The benchmark that leaves out the stretch still needs the window bound, or the UI would land
    // in the small target.
    if (offscreen && I.skipStretch) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
    }
    // The UI's quads turn counter-clockwise on the screen and would be dropped under the world's
    // winding.
    glDisable(GL_CULL_FACE);
    if (I.skipUi) return;
    I.painter.Paint(v, seconds);
    // After Paint, so the notice lies over the rest of the UI.
    if (seconds < I.noticeUntil) I.painter.Notice(I.notice, v);
    stats_.uiPrims = static_cast<int>(I.painter.prims().size());
    stats_.drawCalls += I.DrawUi(width, height);
}

void Renderer::SkipPasses(bool ui, bool stretch) {
    impl_->skipUi = ui;
    impl_->skipStretch = stretch;
}

void Renderer::ShowNotice(std::string text, double until) {
    impl_->notice = std::move(text);
    impl_->noticeUntil = until;
}

// Zero or less hands the choice back to Adapt. A fixed scale may go down to 0.25, lower than the
// automatic one's 0.5, and takes effect at the next Draw.
void Renderer::SetFixedScale(float scale) { impl_->fixedScale = scale > 0 ? std::clamp(scale, 0.25f, 1.0f) : 0; }

// Draws the view's shapes again without sky, puffs or UI and reads the picture back, which stalls
// the GPU. It needs an earlier Draw with a valid camera, and it overwrites the frame's picture as
// well as the camera and batches in Impl.
double Renderer::MeasureOverdraw(const FrameView& v, int width, int height) {
    Impl& I = *impl_;
    if (!I.haveCamera) return 0;
    // Draw the world again with every fragment adding one step of red.
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    // Colours add up instead of replacing each other. Depth testing stays on, so fragments hidden
    // by something drawn before them add nothing.
    glBlendFunc(GL_ONE, GL_ONE);
    FrameView counting;  // not the frame's storage: benchmarks only
    counting.camera = v.camera;
    counting.fog = false;
    counting.ambient = {0, 0, 0, 1};
    counting.skyColor = {0, 0, 0, 1};
    counting.drawables = v.drawables;
    for (Drawable& d : counting.drawables) {
        // One step of an 8-bit channel. Unlit, because lighting would scale the step; fog is off
        // above for the same reason.
        d.color = {1.0f / 255, 0, 0, 1};
        d.unlit = true;
    }
    int shapes = 0, culled = 0;
    I.Camera(counting, width, height);
    I.DrawWorld(counting, shapes, culled, false);
    glDisable(GL_BLEND);
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    double sum = 0;
    // Red is the first of four bytes; the sum over the pixels divided by their number is the
    // average count of steps. A pixel filled twice by white-tinted shapes contributes 2.
    for (size_t i = 0; i < px.size(); i += 4) sum += px[i];
    return sum / (static_cast<double>(width) * height);
}

}  // namespace host
