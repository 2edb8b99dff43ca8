#include "pipeline.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

// WebGL's own glGetError: the layer's answers the program (fixed_function.cpp).
extern "C" GLenum emscripten_glGetError(void);

namespace {

// OpenGL's lighting equation for one light, per vertex, as fixed-function GL
// computes it without a local viewer, two-sided lighting or GL_NORMALIZE:
//   colour = scene + att * (ambient + max(n.L, 0) diffuse + [n.L > 0] max(n.h, 0)^s specular)
// where L points from the vertex to a positional light (or is the direction
// of a directional one) and h = normalize(L + (0, 0, 1)). The colour is then
// interpolated across the polygon or line, as GL_SMOOTH does. The shaders'
// sources are lighting.vert and lighting.frag.
#include "shaders.h"

struct Uniforms {
    GLint modelView, modelViewProjection, normalMatrix, lighting, lightEnabled, color, sceneColor,
        ambientProduct, diffuseProduct, specularProduct, shininess, lightPosition, attenuation;
};

GLuint program = 0;
GLuint shaders[2] = {0, 0};
bool ready = false; // the program's outcome read, its uniforms found, its buffers made
GLuint vertexBuffer = 0;
GLuint indexBuffer = 0;
Uniforms uniforms;
PipelineState lastState;
bool stateSent = false;
GLenum webglError = GL_NO_ERROR; // fetched before a frame, not yet reported

// The filled strips held for one draw, joined by degenerate triangles, all
// with the same state: the patch's hundred strips become one draw, not a
// hundred, as a browser checks each WebGL call and most send it on to another
// process. A patch, 100,398 vertices joined, fits.
constexpr int heldCapacity = 1 << 17;
PipelineVertex held[heldCapacity];
int heldCount = 0;
PipelineState heldState;

// The line indices of the last batch shape; every strip of the patch has the
// same shape, so they are made once.
PipelinePrimitive indexedPrimitive = PipelinePrimitive::QuadStrip;
int indexedCount = -1;
int indexCount = 0;
constexpr int maxVertices = 65536; // 16-bit indices
unsigned short indices[maxVertices * 6];

GLuint compile(GLenum type, const char *source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Reading whether a shader compiled waits for the browser to have done it,
// so it waits for the first draw.
void setUp()
{
    for (const GLuint shader : shaders) {
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = "";
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            std::fprintf(stderr, "web layer: shader does not compile: %s\n", log);
        }
    }
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
        std::fprintf(stderr, "web layer: shader program does not link\n");
    glUseProgram(program);
    uniforms.modelView = glGetUniformLocation(program, "modelView");
    uniforms.modelViewProjection = glGetUniformLocation(program, "modelViewProjection");
    uniforms.normalMatrix = glGetUniformLocation(program, "normalMatrix");
    uniforms.lighting = glGetUniformLocation(program, "lighting");
    uniforms.lightEnabled = glGetUniformLocation(program, "lightEnabled");
    uniforms.color = glGetUniformLocation(program, "color");
    uniforms.sceneColor = glGetUniformLocation(program, "sceneColor");
    uniforms.ambientProduct = glGetUniformLocation(program, "ambientProduct");
    uniforms.diffuseProduct = glGetUniformLocation(program, "diffuseProduct");
    uniforms.specularProduct = glGetUniformLocation(program, "specularProduct");
    uniforms.shininess = glGetUniformLocation(program, "shininess");
    uniforms.lightPosition = glGetUniformLocation(program, "lightPosition");
    uniforms.attenuation = glGetUniformLocation(program, "attenuation");

    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PipelineVertex),
                          reinterpret_cast<const void *>(offsetof(PipelineVertex, position)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(PipelineVertex),
                          reinterpret_cast<const void *>(offsetof(PipelineVertex, normal)));
    ready = true;
}

// The same bits. The record has no padding, and a float that compares equal
// with other bits (0 and -0) merely counts as another state.
bool sameState(const PipelineState &a, const PipelineState &b)
{
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void sendState(const PipelineState &state)
{
    if (stateSent && sameState(state, lastState))
        return; // need not be sent again
    glUniformMatrix4fv(uniforms.modelView, 1, GL_FALSE, state.modelView);
    glUniformMatrix4fv(uniforms.modelViewProjection, 1, GL_FALSE, state.modelViewProjection);
    glUniformMatrix3fv(uniforms.normalMatrix, 1, GL_FALSE, state.normalMatrix);
    glUniform1i(uniforms.lighting, state.lighting);
    glUniform1i(uniforms.lightEnabled, state.lightEnabled);
    glUniform4fv(uniforms.color, 1, state.color);
    glUniform4fv(uniforms.sceneColor, 1, state.sceneColor);
    glUniform4fv(uniforms.ambientProduct, 1, state.ambientProduct);
    glUniform4fv(uniforms.diffuseProduct, 1, state.diffuseProduct);
    glUniform4fv(uniforms.specularProduct, 1, state.specularProduct);
    glUniform1f(uniforms.shininess, state.shininess);
    glUniform4fv(uniforms.lightPosition, 1, state.lightPosition);
    glUniform3fv(uniforms.attenuation, 1, state.attenuation);
    lastState = state;
    stateSent = true;
}

// Each draw's state and vertices, once the program's outcome is read.
void prepare(const PipelineVertex *vertices, int count, const PipelineState &state)
{
    if (!ready)
        setUp();
    sendState(state);
    glBufferData(GL_ARRAY_BUFFER, count * static_cast<GLsizeiptr>(sizeof *vertices), vertices,
                 GL_STREAM_DRAW);
}

// A strip joins the held ones through the last held vertex and its own first,
// repeated: the triangles between have no area and so draw nothing. A third
// repeat after an odd count keeps every triangle's winding, which alternates
// along a strip.
void hold(const PipelineVertex *vertices, int count, const PipelineState &state)
{
    if (count < 3)
        return; // no triangle
    const int join = heldCount == 0 ? 0 : 2 + heldCount % 2;
    if (heldCount != 0 && (heldCount + join + count > heldCapacity || !sameState(state, heldState)))
        pipelineFlush();
    if (heldCount == 0) {
        heldState = state;
    } else {
        const PipelineVertex last = held[heldCount - 1];
        for (int k = 1; k < join; ++k)
            held[heldCount++] = last;
        held[heldCount++] = vertices[0];
    }
    std::memcpy(held + heldCount, vertices, count * sizeof *vertices);
    heldCount += count;
}

void addEdge(int a, int b)
{
    indices[indexCount++] = static_cast<unsigned short>(a);
    indices[indexCount++] = static_cast<unsigned short>(b);
}

// The edges GL draws for each polygon in GL_LINE mode, polygon by polygon and
// each in its own vertex order. A quad strip's quads have no diagonal.
void makeEdges(PipelinePrimitive primitive, int count)
{
    if (primitive == indexedPrimitive && count == indexedCount)
        return;
    indexCount = 0;
    if (primitive == PipelinePrimitive::QuadStrip) {
        for (int q = 0; 2 * q + 3 < count; ++q) {
            const int a = 2 * q;
            const int b = 2 * q + 1;
            const int c = 2 * q + 3;
            const int d = 2 * q + 2;
            addEdge(a, b);
            addEdge(b, c);
            addEdge(c, d);
            addEdge(d, a);
        }
    } else {
        for (int i = 0; i + 2 < count; ++i) {
            const int a = i % 2 ? i + 1 : i;
            const int b = i % 2 ? i : i + 1;
            const int c = i + 2;
            addEdge(a, b);
            addEdge(b, c);
            addEdge(c, a);
        }
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexCount * static_cast<GLsizeiptr>(sizeof indices[0]),
                 indices, GL_STATIC_DRAW);
    indexedPrimitive = primitive;
    indexedCount = count;
}

} // namespace

void pipelineStart()
{
    program = glCreateProgram();
    shaders[0] = compile(GL_VERTEX_SHADER, vertexShaderSource);
    shaders[1] = compile(GL_FRAGMENT_SHADER, fragmentShaderSource);
    for (const GLuint shader : shaders)
        glAttachShader(program, shader);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "normal");
    glLinkProgram(program);
    // Sent now, not with the first frame's calls, they are compiled while the
    // page goes on to that frame.
    glFlush();
}

void pipelineFetchError()
{
    if (webglError == GL_NO_ERROR)
        webglError = emscripten_glGetError();
}

unsigned int pipelineError()
{
    const GLenum error = webglError;
    webglError = GL_NO_ERROR;
    return error;
}

void pipelineDraw(const PipelineVertex *vertices, int count, PipelinePrimitive primitive,
                  PipelineFill fill, const PipelineState &state)
{
    if (count > maxVertices)
        count = maxVertices;
    switch (fill) {
    case PipelineFill::Fill:
        // A quad strip is drawn as the triangle strip of the same vertices:
        // each quad (v0, v1, v3, v2) is the two triangles (v0, v1, v2), (v2, v1, v3).
        hold(vertices, primitive == PipelinePrimitive::QuadStrip ? count & ~1 : count, state);
        break;
    case PipelineFill::Line:
        pipelineFlush();
        prepare(vertices, count, state);
        makeEdges(primitive, count);
        glDrawElements(GL_LINES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        break;
    case PipelineFill::Point:
        pipelineFlush();
        prepare(vertices, count, state);
        glDrawArrays(GL_POINTS, 0, count);
        break;
    }
}

void pipelineFlush()
{
    if (heldCount == 0)
        return;
    prepare(held, heldCount, heldState);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, heldCount);
    heldCount = 0;
}
