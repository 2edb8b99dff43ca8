#pragma once

// The WebGL side of the fixed-function layer: one shader program that does
// OpenGL's per-vertex lighting for one light, and the draws. fixed_function.cpp
// keeps the GL state and hands each finished glBegin/glEnd batch here.

// One vertex as the batch stores it: object position, then the current normal.
struct PipelineVertex {
    float position[3];
    float normal[3];
};

enum class PipelinePrimitive : unsigned char { QuadStrip, TriangleStrip };
enum class PipelineFill : unsigned char { Fill, Line, Point };

// Everything the shader needs for one draw, already in eye coordinates.
struct PipelineState {
    float modelView[16];           // column-major
    float modelViewProjection[16]; // projection x model-view, column-major
    float normalMatrix[9];         // inverse transpose of the model-view's upper 3 x 3
    int lighting;                  // 0 or 1; ints, so that the record has no padding to compare
    float color[4];                // current colour, used when lighting is off
    float sceneColor[4];           // material emission + material ambient x light-model ambient
    float ambientProduct[4];       // material ambient x light ambient
    float diffuseProduct[4];       // material diffuse x light diffuse
    float specularProduct[4];      // material specular x light specular
    float shininess;
    float lightPosition[4]; // eye coordinates
    float attenuation[3];   // constant, linear, quadratic
    int lightEnabled;
};

// Compiles and links the lighting program, as soon as there is a context: the
// browser does it while the page goes on to its first frame.
void pipelineStart();

// Draws one batch: its polygons' edges as indexed lines, or its vertices, in
// one call each; a filled one, a triangle strip (a quad strip has the same
// triangles), is held and drawn with the filled batches after it that have
// the same state, in one call.
void pipelineDraw(const PipelineVertex *vertices, int count, PipelinePrimitive primitive,
                  PipelineFill fill, const PipelineState &state);

// Draws what is held. Every WebGL call the program makes that draws, clears or
// changes how drawing is done goes through the layer, which calls this first,
// and so does the end of a frame: the calls keep the program's order.
void pipelineFlush();

// WebGL answers glGetError only once the browser has run every call before
// it, so asked after a frame's draws it would hold the frame until they are
// drawn. It is asked before a frame's first call instead, when the calls
// before are long done, and the layer's glGetError then gives that error,
// once: a frame reports what WebGL saw go wrong before it.
void pipelineFetchError();
unsigned int pipelineError();
