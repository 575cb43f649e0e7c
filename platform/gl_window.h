// The OpenGL view window: one context made current once, its events delivered as plain calls.
#pragma once

#include "platform/resources.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class MouseButton { Left, Right, Middle };

// Keys that type no character and that the view may act on itself.
enum class ViewKey { Escape, Left, Right, Up, Down, PageUp, PageDown };

// How setting up OpenGL for the window went; anything but Ready means nothing can be drawn.
enum class GLSetup {
    Ready,           // the context exists and is current
    NoWindowSurface, // the window system gave no surface to draw on
    NoPixelFormat,   // the surface does not have the requested pixel format
    NoContext,       // the rendering context could not be created
    NotCurrent,      // the context could not be made current
};

// What the application's view implements. Positions and sizes are in GL pixels: the units of
// glViewport and glReadPixels, with the origin at the top left and y downward.
class ViewHandler {
public:
    virtual ~ViewHandler() = default;
    // Once, before any other call; with Ready the context is current from here on. Unless the
    // result is Ready, onPaint and onResize are never called.
    virtual void onCreate(GLSetup result) = 0;
    // Once, with the context current, before the context is deleted: free GL state here.
    virtual void onDestroy() {}
    // Draw the whole picture; call GLWindow::swapBuffers at the end.
    virtual void onPaint() {}
    // The drawable size changed (also once after creation); never called with 0 or less.
    virtual void onResize(int /*width*/, int /*height*/) {}
    virtual void onButtonDown(MouseButton /*button*/, int /*x*/, int /*y*/) {}
    virtual void onButtonUp(MouseButton /*button*/, int /*x*/, int /*y*/) {}
    virtual void onMouseMove(int /*x*/, int /*y*/) {}
    // The second press of a double click, after the first press and release were delivered.
    virtual void onDoubleClick(MouseButton /*button*/, int /*x*/, int /*y*/) {}
    // delta is signed, 120 per notch away from the user; (x, y) is the cursor position.
    virtual void onWheel(int /*delta*/, int /*x*/, int /*y*/) {}
    // A typed character (Unicode code point), after accelerators have had their turn.
    virtual void onChar(char32_t /*character*/) {}
    // One of the keys above, pressed (modifiers through keyHeld); true when it was used.
    virtual bool onKey(ViewKey /*key*/) { return false; }
    // A timer set with GLWindow::setTimer fired.
    virtual void onTimer(int /*id*/) {}
    // Files were dropped on the window (local paths, in the order given); called after the
    // drop has finished, so the handler may ask questions.
    virtual void onDropFiles(const std::vector<std::string>& /*paths*/) {}
};

// A line of text over the picture: anchored at (x, y) in GL pixels (origin top left, y
// downward) by its left, right or centre and by its top, in a colour.
struct OverlayText {
    enum class Align { Left, Right, Centre };
    std::string text;
    int x = 0;
    int y = 0;
    Align align = Align::Left;
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
};

// The height in GL pixels of one line of overlay text on this window's screen.
int overlayLineHeight(double pixelRatio);

// The view's window. Created by MainFrame::createView; the services below are what the view
// calls. Its OpenGL context stays current for the window's whole life.
class GLWindow {
public:
    ~GLWindow();
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    // Schedules one paint (several requests before it runs give one paint).
    void repaint();
    // Shows the frame just drawn (double buffering).
    void swapBuffers();
    // Makes the window's context current again, should other code have switched it.
    void makeCurrent();
    // True once onCreate was called with Ready.
    bool isReady() const;
    // Drawable size in GL pixels.
    int width() const;
    int height() const;
    // GL pixels per device-independent pixel (1 unless the screen is scaled).
    double pixelRatio() const;

    // Mouse capture: while held, moves and releases keep coming when the cursor leaves.
    void captureMouse();
    void releaseMouse();
    bool holdsCapture() const;

    // Converts a window position (GL pixels) to screen coordinates (device-independent).
    void clientToScreen(int& x, int& y) const;

    // Starts timer id with a period in ms (at least 10); setting a running id re-arms it.
    void setTimer(int id, int milliseconds);
    void killTimer(int id);
    bool timerRunning(int id) const;

    // Shows menu at window position (x, y) until the user chooses or dismisses it; routes the
    // chosen command like a menu command and returns it, or 0 when dismissed.
    CommandId showPopupMenu(const Menu& menu, int x, int y);

    // Sets the text of the frame's status pane id (see MainFrame::setPaneText).
    void setStatusText(unsigned paneId, const std::string& text);
    // Sets the width in pixels of the frame's status pane id.
    void setStatusWidth(unsigned paneId, int width);

    // The frame's panel beside the view (see MainFrame::setSidePanelText).
    void setSidePanelText(const std::string& text);
    void setSidePanelVisible(bool visible);
    bool sidePanelVisible() const;

    // Draws lines of text over what the view drew, before swapBuffers, in the toolkit's font
    // scaled to the screen; every OpenGL state it changes is restored.
    void drawTexts(const std::vector<OverlayText>& texts);

    // Input as the window system would deliver it, for tests; positions in GL pixels.
    // Modifier keys are read through keyHeld (see setKeyStateSource), not from these events.
    void sendButtonDown(MouseButton button, int x, int y);
    void sendButtonUp(MouseButton button, int x, int y);
    void sendMouseMove(int x, int y);
    void sendWheel(int delta, int x, int y);
    // A double click at (x, y) as the window system delivers it: press, release, the double
    // click's press, release.
    void sendDoubleClick(MouseButton button, int x, int y);
    void sendText(const std::string& text);
    // The same for one of the keys that type no character.
    void sendKey(ViewKey key);
    // Files dropped, as a drop from a file manager delivers them.
    void sendDrop(const std::vector<std::string>& paths);

    struct Impl;
    explicit GLWindow(std::unique_ptr<Impl> impl);

private:
    friend struct GLWindowAccess;
    std::unique_ptr<Impl> m_impl;
};

using PopupResponder = std::function<CommandId(const Menu& menu)>;
// Tests set a responder that is shown each popup's entries instead of a real menu and returns
// the command to choose (0 for none); an empty one restores real menus.
void setPopupResponder(PopupResponder responder);

} // namespace platform
