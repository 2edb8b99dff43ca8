// The page's side-by-side view: both patches drawn in one frame from the one
// view state, each by the program's own reshape and display in its own half
// of the canvas, so that each half is the picture the desktop window shows for
// that patch at that size. The half drawn first (left, or top) is the patch
// that the single view shows; the other is the other patch. Space therefore
// swaps the halves.

#include "side_by_side.h"

#include "render.h"
#include "view_state.h"

#include <GL/gl.h>
#include <emscripten/emscripten.h>

PageLayout pageLayout(int requested)
{
    return requested == 1   ? PageLayout::sideBySide
           : requested == 2 ? PageLayout::stacked
                            : PageLayout::single;
}

void drawBothPatches(const PageView &view)
{
    const int shown = viewState.displaced;
    const bool side = view.layout == PageLayout::sideBySide;
    glEnable(GL_SCISSOR_TEST);
    for (int half = 0; half < 2; ++half) {
        // An odd number of pixels leaves the extra one to the second half. GL
        // counts rows from the bottom: the first half of a stacked canvas is
        // its upper one.
        const int first = (side ? view.width : view.height) / 2;
        const int x = side && half == 1 ? first : 0;
        const int width = side ? (half == 0 ? first : view.width - first) : view.width;
        const int height = side ? view.height : (half == 0 ? first : view.height - first);
        const int y = !side && half == 0 ? view.height - first : 0;
        reshape(width, height);
        glViewport(x, y, width, height);
        glScissor(x, y, width, height);
        viewState.displaced = half == 0 ? shown : 1 - shown;
        display();
    }
    viewState.displaced = shown;
    glDisable(GL_SCISSOR_TEST);
}

// The patch drawn first, for the page's labels: 1 displaced, 0 bumped.
extern "C" EMSCRIPTEN_KEEPALIVE int webFirstDisplaced(void) { return viewState.displaced; }
