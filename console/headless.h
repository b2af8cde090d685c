// Headless pieces of the console: a display that keeps the last image it was shown
// (tests, batch runs) and a keyboard that plays a fixed script of key bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"

namespace kaldo {

// Keeps the last presented image and cursor; counts bells and presents.
class HeadlessDisplay : public Display {
public:
    explicit HeadlessDisplay(bool colours = true) : colours_(colours) {}

    void Present(const ScreenImage& image, int cursorCol, int cursorRow, CursorShape shape) override;
    void Bell() override { ++bells_; }
    bool HasColours() const override { return colours_; }

    const ScreenImage& Image() const { return image_; }
    int CursorCol() const { return cursorCol_; }
    int CursorRow() const { return cursorRow_; }
    CursorShape Shape() const { return shape_; }
    int Bells() const { return bells_; }
    int Presents() const { return presents_; }

private:
    ScreenImage image_{};
    int cursorCol_ = 1, cursorRow_ = 1;
    CursorShape shape_ = CursorShape::Normal;
    int bells_ = 0;
    int presents_ = 0;
    bool colours_;
};

// Plays a script of key bytes. An extended key is written as "\0" followed by its scan
// code byte (std::string("\0\x3b", 2) is F1). When the script is used up ReadKey gives
// fallbackKey every time. KeyPressed sees the script only when pollSeesKeys is set, so a
// batch run's stop-prompt poll never consumes the answers meant for its prompts.
class ScriptedKeys : public KeySource {
public:
    explicit ScriptedKeys(std::string keys, int fallbackKey = 'Y', bool pollSeesKeys = true)
        : script_(std::move(keys)), fallback_(fallbackKey), pollSeesKeys_(pollSeesKeys) {}

    int ReadKey() override;
    bool KeyPressed() override { return pollSeesKeys_ && !Exhausted(); }
    bool SeenByPolls() const override { return pollSeesKeys_; }

    void Push(std::string_view keys) { script_.append(keys); }
    bool Exhausted() const { return next_ >= script_.size(); }
    std::size_t Consumed() const { return next_; }        // script bytes read so far
    std::size_t FallbacksGiven() const { return fallbacks_; }  // reads past the script's end

private:
    std::string script_;
    std::size_t next_ = 0;
    std::size_t fallbacks_ = 0;
    int fallback_;
    bool pollSeesKeys_;
};

}  // namespace kaldo
