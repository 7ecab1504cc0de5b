#pragma once
// The GLSL sources of the OpenGL renderer's programs (GLSL 3.30 core), kept apart from the
// code that drives them so that each reads on its own.

namespace Engine::GLShaderSources {

// Meshes. Normals go through the model matrix divided by the squared axis scales, which is the
// inverse transpose for any rotation-and-scale matrix and costs no inverse per vertex.
// Lighting (one directional light, diffuse only) and the fog factor are worked out per vertex:
// for a directional diffuse light on the flat faces and smooth primitives of a level the
// difference from per-pixel shading cannot be seen, while per-pixel shading is most of a
// software rasteriser's frame. The fog factor is linear in the eye depth, so interpolating it
// and clamping per pixel gives the per-pixel result exactly.
// The fog factor of both vertex shaders: 1 before the fog starts, 0 at its end and beyond
// (clamped per pixel); `uFog` is start, end, on.
inline constexpr const char* kFogVS = R"(#version 330 core
uniform vec3 uFog;
float FogFactor(float depth) {
    return uFog.z < 0.5 ? 1.0 : (uFog.y - depth) / max(uFog.y - uFog.x, 1e-4);
}
)";

inline constexpr const char* kMeshVS = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProjection;
uniform int uLit;
uniform vec3 uLightDirection;  // towards which the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec3 vLight;
out vec2 vUv;
out float vFog;
void main() {
    mat3 m = mat3(aModel);
    vec3 s2 = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-12));
    vec3 n = m * (aNormal / s2);
    vLight = vec3(1.0);
    if (uLit != 0) {
        float d = max(dot(normalize(n), -uLightDirection), 0.0);
        vLight = uAmbient + uLightColor * d;
    }
    // Mesh v runs up the image; the uploaded rows run down it.
    vUv = vec2(aUv.x, 1.0 - aUv.y);
    gl_Position = uViewProjection * (aModel * vec4(aPosition, 1.0));
    vFog = FogFactor(gl_Position.w);
}
)";

// Built twice: with BASE_MAP defined for materials with a texture, without for the rest, so a
// material without a map never pays for a texture fetch.
inline constexpr const char* kMeshFS = R"(
in vec3 vLight;
in vec2 vUv;
in float vFog;
uniform sampler2D uBaseMap;
uniform vec4 uBaseColor;
uniform vec3 uEmission;
uniform vec3 uFlashColor;
uniform float uFlash;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
#ifdef BASE_MAP
    vec4 c = texture(uBaseMap, vUv) * uBaseColor;
#else
    vec4 c = uBaseColor;
#endif
    vec3 rgb = mix(c.rgb * vLight + uEmission, uFlashColor, uFlash);
    fragColor = vec4(mix(uFogColor, rgb, clamp(vFog, 0.0, 1.0)), c.a);
}
)";

// A single triangle covering the screen. With a camera the gradient follows the view
// direction's elevation: the bottom colour at the horizon (where the fog, usually of the same
// colour, meets it) up to the top colour a little over 20 degrees above it; without one it
// follows the screen's height.
inline constexpr const char* kSkyVS = R"(#version 330 core
uniform mat4 uInverseViewProjection;
out vec2 vNdc;
// The points a pixel's view ray passes at the near and far planes, before the divide: they are
// linear in the screen position, so interpolating them is exact and leaves the pixels two
// divisions instead of two matrix products.
out vec4 vNear;
out vec4 vFar;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    vNear = uInverseViewProjection * vec4(p, -1.0, 1.0);
    vFar = uInverseViewProjection * vec4(p, 1.0, 1.0);
    // Just inside the far plane: a triangle exactly on it may be clipped away.
    gl_Position = vec4(p, 0.99999, 1.0);
}
)";
inline constexpr const char* kSkyFS = R"(#version 330 core
in vec2 vNdc;
in vec4 vNear;
in vec4 vFar;
uniform vec4 uTop;
uniform vec4 uBottom;
uniform int uByElevation;
out vec4 fragColor;
void main() {
    float t = (vNdc.y + 1.0) * 0.5;
    if (uByElevation != 0) {
        vec3 dir = normalize(vFar.xyz / vFar.w - vNear.xyz / vNear.w);
        t = sqrt(clamp(dir.y * 2.5, 0.0, 1.0));
    }
    fragColor = vec4(mix(uBottom.rgb, uTop.rgb, clamp(t, 0.0, 1.0)), 1.0);
}
)";

// Particles and blob shadows are expanded into quads on the CPU; this draws them.
inline constexpr const char* kSpriteVS = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out float vFog;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    vFog = FogFactor(gl_Position.w);
}
)";
inline constexpr const char* kSpriteFS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vFog;
uniform sampler2D uTexture;
uniform vec4 uTint;
uniform int uShadow;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    if (uShadow != 0) {
        // A soft dark disc: full opacity in the middle, none at the rim.
        float r = length(vUv * 2.0 - 1.0);
        fragColor = vec4(0.0, 0.0, 0.0, vColor.a * (1.0 - smoothstep(0.35, 1.0, r)));
        return;
    }
    vec4 c = texture(uTexture, vUv) * vColor * uTint;
    fragColor = vec4(mix(uFogColor, c.rgb, clamp(vFog, 0.0, 1.0)), c.a);
}
)";

inline constexpr const char* kUiVS = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
inline constexpr const char* kUiFS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

}  // namespace Engine::GLShaderSources
