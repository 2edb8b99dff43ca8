// The part of GLUT that the program calls, for the page: its window is the
// page's canvas with a WebGL context, its main loop the browser's animation
// frames, and its keys the ones the page reads itself.
//
// Emscripten's own GLUT would do less well here. It runs the idle callback
// from a 4 ms timer, while the browser draws at most once a screen refresh,
// so the orbiting light skipped degrees between two frames (and two timer
// chains, left by quick presses of Return, doubled its pace). It reads keys
// through a table of DOM key codes that differs from browser to browser and
// layout to layout (Firefox's '+' is 61, a German '+' key is '=' to it). And
// it sizes the canvas in CSS pixels. Here the page runs one frame per
// animation frame, calling idle and then display, as freeglut's loop does;
// it hands over keys by what they mean (page/keys.js) and the canvas's size
// in device pixels (page/frames.js).

#include "pipeline.h"
#include "side_by_side.h"

#include <GL/glut.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5_webgl.h>

namespace {

unsigned int displayMode = 0;
void (*displayCallback)() = nullptr;
void (*reshapeCallback)(int, int) = nullptr;
void (*idleCallback)() = nullptr;
void (*keyboardCallback)(unsigned char, int, int) = nullptr;
void (*specialCallback)(int, int, int) = nullptr;
bool redisplayPosted = false;

PageView view{PageLayout::single, 450, 300};
bool reshapeDue = true;

} // namespace

// The page's frame scheduler: one animation frame, once, however often it is asked.
EM_JS(void, requestPageFrame, (), { Module['requestFrame'](); });

void glutInit(int * /*argcp*/, char ** /*argv*/) {}

void glutInitDisplayMode(unsigned int mode) { displayMode = mode; }

// The canvas's size is the page's layout times the screen's pixel density.
void glutInitWindowSize(int /*width*/, int /*height*/) {}

void glutInitWindowPosition(int /*x*/, int /*y*/) {}

int glutCreateWindow(const char * /*title*/)
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = (displayMode & GLUT_ALPHA) != 0;
    attributes.depth = (displayMode & GLUT_DEPTH) != 0;
    attributes.stencil = (displayMode & GLUT_STENCIL) != 0;
    attributes.antialias = (displayMode & GLUT_MULTISAMPLE) != 0;
    attributes.enableExtensionsByDefault = 0; // the layer uses none
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
        return 0;
    pipelineStart();
    return 1;
}

void glutDisplayFunc(void (*callback)()) { displayCallback = callback; }

void glutReshapeFunc(void (*callback)(int, int)) { reshapeCallback = callback; }

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) { keyboardCallback = callback; }

void glutSpecialFunc(void (*callback)(int, int, int)) { specialCallback = callback; }

void glutIdleFunc(void (*callback)())
{
    idleCallback = callback;
    if (callback != nullptr)
        requestPageFrame();
}

void glutPostRedisplay()
{
    redisplayPosted = true;
    requestPageFrame();
}

// The browser shows the frame once its animation-frame callback returns.
void glutSwapBuffers() {}

// The browser's event loop is the main loop: main ends here, and the runtime
// stays for the page's frames and keys.
void glutMainLoop()
{
    glutPostRedisplay();
    emscripten_unwind_to_js_event_loop();
}

// One animation frame: idle, as long as it is registered, then display if a
// redisplay has been posted, after reshape if the view's size changed.
// Returns 1 when it drew.
extern "C" EMSCRIPTEN_KEEPALIVE int webFrame(void)
{
    if (idleCallback != nullptr) {
        idleCallback();
        requestPageFrame();
    }
    if (!redisplayPosted || displayCallback == nullptr)
        return 0;
    redisplayPosted = false;
    pipelineFetchError();
    if (view.layout == PageLayout::single) {
        if (reshapeDue && reshapeCallback != nullptr)
            reshapeCallback(view.width, view.height);
        reshapeDue = false;
        displayCallback();
    } else {
        drawBothPatches(view);
        reshapeDue = true; // the halves leave a half's projection behind
    }
    pipelineFlush();
    return 1;
}

// The canvas's drawing buffer, in pixels, and what it shows: one patch (0),
// both side by side (1) or one above the other (2). The page calls it before
// the frame that draws at that size.
extern "C" EMSCRIPTEN_KEEPALIVE void webSetCanvas(int layout, int width, int height)
{
    view = {pageLayout(layout), width, height};
    reshapeDue = true;
    glutPostRedisplay();
}

// A key that gives a character: its code, as GLUT passes it (Return 13,
// Escape 27, space 32, '+' 43, ...). The program ignores the pointer's place.
extern "C" EMSCRIPTEN_KEEPALIVE void webKey(int character)
{
    if (keyboardCallback != nullptr)
        keyboardCallback(static_cast<unsigned char>(character), 0, 0);
}

// A named key as GLUT's special-key code (GLUT_KEY_LEFT, ...).
extern "C" EMSCRIPTEN_KEEPALIVE void webSpecialKey(int key)
{
    if (specialCallback != nullptr)
        specialCallback(key, 0, 0);
}

// Once the C library's exit has ended the program: a browser tab cannot
// close, so the page stops the orbit and shows that the demo has ended.
extern "C" EMSCRIPTEN_KEEPALIVE void webEnd(void) { idleCallback = nullptr; }
