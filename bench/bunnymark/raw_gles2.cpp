// The bunnymark without an engine: what a GLES2 program cannot beat on this
// machine. EGL surfaceless (Mesa) with a 1024x768 pbuffer, one shader, one
// vertex buffer of all quads rewritten from the CPU every frame, one
// glDrawElements per frame and glFinish at the end of each frame.
//
//   usage: bunnymark_raw_gles2 N [engine-state]
//   env: BM_WARM, BM_FRAMES, BM_SHOT=file.ppm
//
// engine-state asks the driver for what the engine's sprites ask, with the
// same CPU work otherwise: 24-byte vertices (xyz, RGBA bytes, uv), the
// sprite shader (projection matrix, colour times texture), 16-bit indices in
// draws of at most 16,384 quads and a 16-bit depth buffer. The gap between
// the two modes is the driver's share of the engine's frame, which engine
// code alone cannot win back. Both draw the same pixels.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "workload.h"

using namespace bunnymark;

namespace {

// Prints which step failed and exits with status 1; every setup check in this program ends here,
// so a run either completes or produces no report.
[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "bunnymark_raw_gles2: %s failed\n", what);
    std::exit(1);
}

// Compiles one shader stage and returns its handle, exiting through die when the compile status is
// false.
GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) die("shader compilation");
    return shader;
}

// A plain-mode vertex is 16 bytes: the pixel position (y down, like the workload) and then the
// texture coordinate.
struct Vertex {
    float x, y, u, v;
};

// An engine-state vertex is 24 bytes: xyz floats at offset 0, the RGBA bytes at 12 and uv at 16;
// the glVertexAttribPointer offsets below rely on this layout.
struct EngineVertex {
    float x, y, z;
    unsigned char rgba[4];
    float u, v;
};

// 16,384 quads use 65,536 vertices, so the highest index, 4 * 16383 + 3 = 65535, still fits a
// 16-bit GLushort.
constexpr size_t kEngineQuadsPerDraw = 16384;

// Creates a surfaceless display, a kWidth x kHeight pbuffer and an ES 2 context, then makes them
// current. A 16-bit depth buffer is requested only when depth is true, which matches the engine's
// view attributes.
void makeContext(bool depth) {
    // eglGetPlatformDisplayEXT is an extension entry point, so it has to be looked up at run time.
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay) die("eglGetPlatformDisplayEXT");
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (!eglInitialize(display, nullptr, nullptr)) die("eglInitialize");
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, depth ? 16 : 0, EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) die("eglChooseConfig");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) die("eglCreatePbufferSurface");
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) die("eglMakeCurrent");
    // Plain mode draws with GL_UNSIGNED_INT indices, which core ES 2.0 does not accept without
    // this extension.
    if (!std::strstr(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_OES_element_index_uint")) {
        die("GL_OES_element_index_uint");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    // Any second argument other than exactly engine-state selects the plain mode.
    const bool engineState = argc > 2 && std::strcmp(argv[2], "engine-state") == 0;
    const char* name = engineState ? "raw_gles2_engine_state" : "raw_gles2";
    const int warm = warmFrames(), frames = timedFrames();
    makeContext(engineState);
    std::printf("RENDERER %s: %s | %s\n", name, glGetString(GL_RENDERER), glGetString(GL_VERSION));

    const GLuint program = glCreateProgram();
    if (engineState) {
        glAttachShader(program, compile(GL_VERTEX_SHADER,
                                        "#version 100\nprecision highp float;\n"
                                        "uniform mat4 u_projection;\n"
                                        "attribute vec4 a_position; attribute vec2 a_uv; attribute vec4 a_color;\n"
                                        "varying lowp vec4 v_color; varying mediump vec2 v_uv;\n"
                                        "void main() { gl_Position = u_projection * a_position;\n"
                                        "  v_color = a_color; v_uv = a_uv; }\n"));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                        "#version 100\nprecision lowp float;\n"
                                        "varying vec4 v_color; varying vec2 v_uv; uniform sampler2D u_tex;\n"
                                        "void main() { gl_FragColor = v_color * texture2D(u_tex, v_uv); }\n"));
    } else {
        glAttachShader(program, compile(GL_VERTEX_SHADER,
                                        "#version 100\n"
                                        "attribute vec2 a_pos; attribute vec2 a_uv; uniform vec2 u_scale;\n"
                                        "varying vec2 v_uv;\n"
                                        "void main() { v_uv = a_uv;\n"
                                        "  gl_Position = vec4(a_pos * u_scale + vec2(-1.0, 1.0), 0.0, 1.0); }\n"));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                        "#version 100\nprecision mediump float; varying vec2 v_uv;\n"
                                        "uniform sampler2D u_tex;\n"
                                        "void main() { gl_FragColor = texture2D(u_tex, v_uv); }\n"));
    }
    // Attribute locations only take effect at link time, so these bindings must come before
    // glLinkProgram; 0, 1 and 2 are the indices that glVertexAttribPointer uses later.
    glBindAttribLocation(program, 0, engineState ? "a_position" : "a_pos");
    glBindAttribLocation(program, 1, "a_uv");
    if (engineState) glBindAttribLocation(program, 2, "a_color");
    glLinkProgram(program);
    glUseProgram(program);
    if (engineState) {
        // Orthographic, y down like the workload: x in [0, w], y in [0, h].
        const GLfloat projection[16] = {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0,
                                        0, 0, -1, 0, -1, 1, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(program, "u_projection"), 1, GL_FALSE, projection);
    } else {
        // This gives the same mapping as the matrix: a_pos * (2/w, -2/h) + (-1, 1) turns pixel (0,
        // 0) into clip (-1, 1).
        glUniform2f(glGetUniformLocation(program, "u_scale"), 2.0f / kWidth, -2.0f / kHeight);
    }
    // The sampler reads texture unit 0, which is the default active unit where the texture is
    // bound below.
    glUniform1i(glGetUniformLocation(program, "u_tex"), 0);

    const std::vector<unsigned char> pixels = makeTexture();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSpriteSize, kSpriteSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Both filters are non-mipmap, so the single-level texture is complete without
    // glGenerateMipmap. Nearest filtering matches the engine's setNearestFiltering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, kWidth, kHeight);

    // A negative or non-numeric count becomes 0 quads. With 0 quads the draw loop issues no draw
    // and the index buffer stays empty.
    const size_t quads = static_cast<size_t>(count > 0 ? count : 0);
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    // ES 2.0 has no vertex array objects, so this binding stays in effect for every later
    // glDrawElements call.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    if (engineState) {
        // One fixed index pattern serves every chunk, because each chunk's vertices are uploaded
        // starting at vertex 0 of the buffer.
        std::vector<GLushort> indices(6 * kEngineQuadsPerDraw);
        for (GLushort i = 0; i < kEngineQuadsPerDraw; ++i) {
            const GLushort q[6] = {GLushort(4 * i), GLushort(4 * i + 1), GLushort(4 * i + 2),
                                   GLushort(4 * i), GLushort(4 * i + 2), GLushort(4 * i + 3)};
            std::memcpy(&indices[6 * i], q, sizeof q);
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
    } else {
        std::vector<GLuint> indices(6 * quads);
        for (GLuint i = 0; i < quads; ++i) {
            // Each quad becomes two triangles, (0,1,2) and (0,2,3), over its four corners.
            const GLuint q[6] = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i, 4 * i + 2, 4 * i + 3};
            std::memcpy(&indices[6 * i], q, sizeof q);
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STATIC_DRAW);
    }
    // Attribute offsets are taken relative to this array buffer, which stays bound for the whole
    // run.
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    if (engineState) glEnableVertexAttribArray(2);

    std::vector<Bunny> bunnies = makeBunnies(count);
    std::vector<Vertex> vertices(engineState ? 0 : 4 * quads);
    std::vector<EngineVertex> engineVertices(engineState ? 4 * quads : 0);
    const float size = kSpriteSize;
    Times start = Times::now();
    for (int frame = 0; frame < warm + frames; ++frame) {
        // The clock restarts when the warm-up ends, so only the timed frames are measured. With
        // zero warm frames, the start taken before the loop is used.
        if (frame == warm) start = Times::now();
        moveBunnies(bunnies);
        // The clear colour is set again every frame. It is the same colour the engine benchmark
        // clears to.
        glClearColor(32 / 255.f, 32 / 255.f, 48 / 255.f, 1);
        if (engineState) {
            for (size_t i = 0; i < quads; ++i) {
                const float x0 = bunnies[i].x, y0 = bunnies[i].y, x1 = x0 + size, y1 = y0 + size;
                EngineVertex* q = &engineVertices[4 * i];
                // The colour is opaque white, so after normalisation to 1.0 the shader's
                // colour-times-texture leaves the texel unchanged and both modes draw the same
                // pixels.
                q[0] = {x0, y0, 0, {255, 255, 255, 255}, 0, 0};
                q[1] = {x1, y0, 0, {255, 255, 255, 255}, 1, 0};
                q[2] = {x1, y1, 0, {255, 255, 255, 255}, 1, 1};
                q[3] = {x0, y1, 0, {255, 255, 255, 255}, 0, 1};
            }
            glClear(GL_COLOR_BUFFER_BIT);
            // Quads are drawn in chunks of at most 16,384. For example, 20,000 bunnies give one
            // draw of 16,384 quads and one of 3,616.
            for (size_t first = 0; first < quads; first += kEngineQuadsPerDraw) {
                const size_t n = std::min(kEngineQuadsPerDraw, quads - first);
                // Each chunk replaces the buffer's contents. The attribute pointers are then set
                // again so they refer to the current buffer data.
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(4 * n * sizeof(EngineVertex)),
                             &engineVertices[4 * first], GL_STREAM_DRAW);
                const GLsizei stride = sizeof(EngineVertex);
                glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
                // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
                glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
                glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * n), GL_UNSIGNED_SHORT, nullptr);
            }
        } else {
            for (size_t i = 0; i < quads; ++i) {
                const float x0 = bunnies[i].x, y0 = bunnies[i].y, x1 = x0 + size, y1 = y0 + size;
                Vertex* q = &vertices[4 * i];
                q[0] = {x0, y0, 0, 0};
                q[1] = {x1, y0, 1, 0};
                q[2] = {x1, y1, 1, 1};
                q[3] = {x0, y1, 0, 1};
            }
            glClear(GL_COLOR_BUFFER_BIT);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(0));
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(2 * sizeof(float)));
            // The whole vertex buffer is respecified with GL_STREAM_DRAW every frame. For 1,000
            // bunnies that is 4 * 1000 * 16 = 64,000 bytes.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                         vertices.data(), GL_STREAM_DRAW);
            // The draw is skipped when there are no quads, since the index buffer is then empty.
            if (quads > 0) glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * quads), GL_UNSIGNED_INT, nullptr);
        }
        glFinish();  // no swap: make the rasteriser finish the frame
    }
    // The report covers the timed frames only, from the start time taken after warm-up to now.
    report(name, count, frames, start, Times::now());

    // BM_SHOT reads back the pixels left by the last frame, which glFinish has already completed.
    if (const char* shot = std::getenv("BM_SHOT")) {
        std::vector<unsigned char> rgba(4u * kWidth * kHeight);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        writePPM(shot, rgba);
    }
    // GL error flags remain set until they are queried, so this single check at the end catches an
    // error recorded in any earlier frame.
    if (glGetError() != GL_NO_ERROR) die("GL (glGetError)");
    return 0;
}
