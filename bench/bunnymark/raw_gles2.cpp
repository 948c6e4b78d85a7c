// The bunnymark without an engine: what a GLES2 program cannot beat on this
// machine. EGL surfaceless (Mesa) with a 1024x768 pbuffer, one shader, one
// vertex buffer of all quads rewritten from the CPU every frame, one
// glDrawElements per frame and glFinish at the end of each frame.
//
//   usage: bunnymark_raw_gles2 N
//   env: BM_WARM, BM_FRAMES, BM_SHOT=file.ppm
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "workload.h"

using namespace bunnymark;

namespace {

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "bunnymark_raw_gles2: %s failed\n", what);
    std::exit(1);
}

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) die("shader compilation");
    return shader;
}

struct Vertex {
    float x, y, u, v;
};

void makeContext() {
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay) die("eglGetPlatformDisplayEXT");
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (!eglInitialize(display, nullptr, nullptr)) die("eglInitialize");
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) die("eglChooseConfig");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) die("eglCreatePbufferSurface");
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) die("eglMakeCurrent");
    if (!std::strstr(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_OES_element_index_uint")) {
        die("GL_OES_element_index_uint");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int warm = warmFrames(), frames = timedFrames();
    makeContext();
    std::printf("RENDERER raw_gles2: %s | %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));

    const GLuint program = glCreateProgram();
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
    glBindAttribLocation(program, 0, "a_pos");
    glBindAttribLocation(program, 1, "a_uv");
    glLinkProgram(program);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "u_scale"), 2.0f / kWidth, -2.0f / kHeight);
    glUniform1i(glGetUniformLocation(program, "u_tex"), 0);

    const std::vector<unsigned char> pixels = makeTexture();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSpriteSize, kSpriteSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, kWidth, kHeight);

    const size_t quads = static_cast<size_t>(count > 0 ? count : 0);
    std::vector<GLuint> indices(6 * quads);
    for (GLuint i = 0; i < quads; ++i) {
        const GLuint q[6] = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i, 4 * i + 2, 4 * i + 3};
        std::memcpy(&indices[6 * i], q, sizeof q);
    }
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(2 * sizeof(float)));

    std::vector<Bunny> bunnies = makeBunnies(count);
    std::vector<Vertex> vertices(4 * quads);
    const float size = kSpriteSize;
    Times start = Times::now();
    for (int frame = 0; frame < warm + frames; ++frame) {
        if (frame == warm) start = Times::now();
        moveBunnies(bunnies);
        for (size_t i = 0; i < quads; ++i) {
            const float x0 = bunnies[i].x, y0 = bunnies[i].y, x1 = x0 + size, y1 = y0 + size;
            Vertex* q = &vertices[4 * i];
            q[0] = {x0, y0, 0, 0};
            q[1] = {x1, y0, 1, 0};
            q[2] = {x1, y1, 1, 1};
            q[3] = {x0, y1, 0, 1};
        }
        glClearColor(32 / 255.f, 32 / 255.f, 48 / 255.f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STREAM_DRAW);
        if (quads > 0) glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * quads), GL_UNSIGNED_INT, nullptr);
        glFinish();  // no swap: make the rasteriser finish the frame
    }
    report("raw_gles2", count, frames, start, Times::now());

    if (const char* shot = std::getenv("BM_SHOT")) {
        std::vector<unsigned char> rgba(4u * kWidth * kHeight);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        writePPM(shot, rgba);
    }
    if (glGetError() != GL_NO_ERROR) die("GL (glGetError)");
    return 0;
}
