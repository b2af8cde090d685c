/*
 * Records what is shown and answers key reads from a script, then with a fallback key.
 */
#include "console/headless.h"

namespace kaldo {

void HeadlessDisplay::Present(const ScreenImage& image, int cursorCol, int cursorRow, CursorShape shape) {
    image_ = image;
    cursorCol_ = cursorCol;
    cursorRow_ = cursorRow;
    shape_ = shape;
    ++presents_;
}

int ScriptedKeys::ReadKey() {
    if (Exhausted()) {
        ++fallbacks_;
        return fallback_;
    }
    // Unsigned, so bytes from 128 up stay positive.
    return static_cast<unsigned char>(script_[next_++]);
}

}  // namespace kaldo
