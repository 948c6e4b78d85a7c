#pragma once

// The OpenGL ES 2.0 extension entry points the engine calls by name. The
// system GL library does not export them; the engine defines them and
// forwards each to the driver's entry point, looked up on first use. Call
// them only when the extension is reported (Configuration).

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

extern "C" {
// GL_OES_vertex_array_object
GL_APICALL void GL_APIENTRY glGenVertexArraysOES(GLsizei n, GLuint* arrays);
GL_APICALL void GL_APIENTRY glBindVertexArrayOES(GLuint array);
GL_APICALL void GL_APIENTRY glDeleteVertexArraysOES(GLsizei n, const GLuint* arrays);
// GL_OES_mapbuffer
GL_APICALL void* GL_APIENTRY glMapBufferOES(GLenum target, GLenum access);
GL_APICALL GLboolean GL_APIENTRY glUnmapBufferOES(GLenum target);
}
