#pragma once

// What the page's canvas shows: one patch, as the desktop window does, or both
// from the one view state, side by side or one above the other.

enum class PageLayout : unsigned char { single = 0, sideBySide = 1, stacked = 2 };

// The canvas's drawing buffer, in pixels, and its layout.
struct PageView {
    PageLayout layout;
    int width;
    int height;
};

// The layout the page asks for by number; anything else is one patch.
PageLayout pageLayout(int requested);

// Both patches in one frame, each by the program's own reshape and display
// in its own half of the canvas.
void drawBothPatches(const PageView &view);
