#include "platform/videoview/GlProgram.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <string>
#include <vector>

namespace platform::gl {

const char* const kQuadVertexShader =
    "#version 330 core\n"
    "layout (location = 0) in vec3 position;\n"
    "layout (location = 1) in vec2 texCoord;\n"
    "out vec2 TexCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(position.x, position.y, position.z, 1.0);\n"
    "    TexCoord = texCoord;\n"
    "}\n";

namespace {

std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  if (length <= 0) return "";
  std::vector<char> text(size_t(length) + 1, '\0');
  if (program) {
    glGetProgramInfoLog(object, length, nullptr, text.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, text.data());
  }
  return text.data();
}

void Log(const ProgramLog& log, bool error, const char* format, const std::string& value) {
  if (!log) return;
  const int length = std::snprintf(nullptr, 0, format, value.c_str());
  if (length < 0) return;
  std::vector<char> line(size_t(length) + 1, '\0');
  std::snprintf(line.data(), line.size(), format, value.c_str());
  log(error, line.data());
}

// One shader; 0 on failure, after its compile log and the source.
GLuint Compile(GLenum type, const char* source, const char* logFormat, const char* failFormat,
               const ProgramLog& log) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  const std::string compileLog = InfoLog(shader, false);
  if (!compileLog.empty()) Log(log, false, logFormat, compileLog);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    Log(log, true, failFormat, source);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

uint32_t BuildProgram(const char* vertexSource, const char* fragmentSource, const ProgramLog& log) {
  const GLuint vertex =
      Compile(GL_VERTEX_SHADER, vertexSource, "Vtx Shader compile log:%s\n", "Failed to compile vtx shader:\n%s\n", log);
  if (!vertex) return 0;
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, "Frag Shader compile log:\n%s\n",
                                  "Failed to compile frag shader:\n%s\n", log);
  if (!fragment) {
    glDeleteShader(vertex);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  std::string programLog = InfoLog(program, true);
  if (!programLog.empty()) Log(log, false, "Program link log:\n%s\n", programLog);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    if (log) log(true, "Failed to link program");
    glDeleteProgram(program);
    return 0;
  }
  glValidateProgram(program);
  glGetProgramiv(program, GL_VALIDATE_STATUS, &ok);
  if (!ok && log) log(true, "Program cannot run with current OpenGL State");
  programLog = InfoLog(program, true);
  if (!programLog.empty()) Log(log, false, "Program validate log:\n%s\n", programLog);
  glUseProgram(program);
  return program;
}

}  // namespace platform::gl
