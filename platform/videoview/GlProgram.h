#pragma once
// The shader program of a textured quad on the view surface's OpenGL context: the vertex
// shader every view shares (a position and a texture coordinate per corner), and the
// compile, link and validate steps with their log lines. Call on the context's thread.
#include <cstdint>
#include <functional>

namespace platform::gl {

// Position at location 0, texture coordinate at location 1, handed on as TexCoord.
extern const char* const kQuadVertexShader;

// Receives each log line; error is true for a failure.
using ProgramLog = std::function<void(bool error, const char* text)>;

// The linked program, made current; 0 when a shader does not compile or the program does
// not link, after logging why.
uint32_t BuildProgram(const char* vertexSource, const char* fragmentSource, const ProgramLog& log);

}  // namespace platform::gl
