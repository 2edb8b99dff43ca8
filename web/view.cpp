// The program's view, for the page: read, to say it in words and keep it in
// the page's address, and set, to open the view an address names. Every
// angle a person can reach is a whole number of degrees (each step is exactly
// one), and a float holds every whole number up to 2^24 exactly, so setting
// an angle gives the same bits as the keys that reach it from the start.

#include "controls.h"
#include "view_state.h"

#include <GL/glut.h>
#include <emscripten/emscripten.h>

// One value of the view, in the order the page names them: 0 the scene's tilt
// (rotX), 1 its turn (rotY), 2 its roll (rotZ), 3 the light's angle, 4 filled,
// 5 displaced, 6 circling.
extern "C" EMSCRIPTEN_KEEPALIVE double webViewValue(int which)
{
    switch (which) {
    case 0:
        return viewState.rotX;
    case 1:
        return viewState.rotY;
    case 2:
        return viewState.rotZ;
    case 3:
        return viewState.lightAngle;
    case 4:
        return viewState.filled;
    case 5:
        return viewState.displaced;
    case 6:
        return viewState.animating;
    default:
        return 0;
    }
}

// The whole view at once. The orbit starts or stops through the program's
// own Return, which also registers or removes its idle callback.
extern "C" EMSCRIPTEN_KEEPALIVE void webOpenView(float tilt, float turn, float roll, float light,
                                                 int filled, int displaced, int circling)
{
    viewState.rotX = tilt;
    viewState.rotY = turn;
    viewState.rotZ = roll;
    viewState.lightAngle = light;
    viewState.filled = filled != 0 ? 1 : 0;
    viewState.displaced = displaced != 0 ? 1 : 0;
    if ((circling != 0 ? 1 : 0) != viewState.animating)
        keyboard(13, 0, 0);
    glutPostRedisplay();
}
