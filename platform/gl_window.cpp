// The OpenGL view window: context set-up and teardown, event delivery and the view's services.
#include "platform/view_window.h"

#include "platform/menu_builder.h"
#include "platform/modal_focus.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSurfaceFormat>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace platform {
namespace {

// Shortest period a timer may have, so a zero period cannot starve event handling.
constexpr int kMinimumTimerPeriod = 10;

// The static is built on first use, so it does not depend on the order in which other statics
// start. It is handed out by reference, which lets setPopupResponder replace the one instance that
// showPopupMenu tests.
PopupResponder& popupResponder() {
    static PopupResponder instance;
    return instance;
}

// The compatibility profile is required: drawTexts uses the matrix stacks, glPushAttrib and
// glDrawPixels, which a core profile does not have. No alpha plane is needed, since its blending
// reads only the source's alpha.
QSurfaceFormat viewFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(16);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

// The window system may give more than asked for, never less.
bool formatSuffices(const QSurfaceFormat& format) {
    // Creating a context can succeed with a format other than the one asked for, so the result is
    // compared here. Ten bits per colour pass and 5-6-5 fails. Only an explicit single buffer is
    // turned down; an unspecified swap behaviour passes.
    return format.redBufferSize() >= 8 && format.greenBufferSize() >= 8 &&
           format.blueBufferSize() >= 8 && format.depthBufferSize() >= 16 &&
           format.swapBehavior() != QSurfaceFormat::SingleBuffer;
}

// Any button other than these three gives nullopt, and the mouse handlers then return without
// calling the view.
std::optional<MouseButton> toButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return std::nullopt;
    }
}

Qt::MouseButton toQt(MouseButton button) {
    switch (button) {
    case MouseButton::Left:
        return Qt::LeftButton;
    case MouseButton::Right:
        return Qt::RightButton;
    case MouseButton::Middle:
        return Qt::MiddleButton;
    }
    // Reached only by a value that is not an enumerator. The switch has no default, so compilers
    // can warn when a button is added and not mapped.
    return Qt::NoButton;
}

// Hands the container widget's drag events to the window: a drop over the view may reach
// either, depending on which native window the window system finds under the pointer.
class DropFilter : public QObject {
public:
    // The parent owns the filter and deletes it; the window is only borrowed.
    DropFilter(ViewWindow* window, QObject* parent) : QObject(parent), m_window(window) {}

protected:
    // Returning true keeps the event from the container. handleDrag returns false for everything
    // but drag events, so the rest take their usual course.
    bool eventFilter(QObject* watched, QEvent* event) override {
        return m_window->handleDrag(event) || QObject::eventFilter(watched, event);
    }

private:
    ViewWindow* m_window;
};

// Keeps the order of the data and skips URLs that are not local: two files and a web link give two
// paths. Null data, or data without URLs, gives an empty list, which handleDrag answers by
// refusing.
std::vector<std::string> localFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile().toStdString());
        }
    }
    return paths;
}

} // namespace

// Serves both the window's own events and those DropFilter passes on. The result says whether the
// event was a drag event, not whether the drag was welcome: a refused one also returns true.
bool ViewWindow::handleDrag(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast fits both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (localFiles(drag->mimeData()).empty()) {
            drag->ignore();
        } else {
            drag->acceptProposedAction();
        }
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The paths are copied out now because the event and its data are gone by the time the
        // queued call runs. That call names this window as its context object, so Qt drops it if
        // the window is destroyed first.
        std::vector<std::string> paths = localFiles(drop->mimeData());
        if (paths.empty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // After the drop has finished: the source waits for its answer, and opening the file
        // may ask questions in modal dialogs.
        QMetaObject::invokeMethod(
            this, [this, paths = std::move(paths)] { deliverDrop(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

// The handler is kept by reference and must live until teardown has run. No context is made and no
// handler call happens here; both wait for initialize.
ViewWindow::ViewWindow(ViewHandler& handler, FrameLink frameLink)
    : link(std::move(frameLink)), m_handler(handler) {
    // Surface type and format must be set before create(), because the native window is made to
    // match them.
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(viewFormat());
}

// Covers a window deleted by its container rather than through GLWindow. After ~GLWindow this
// second call returns at once.
ViewWindow::~ViewWindow() {
    teardown();
}

// Rounds to the nearest pixel: at a ratio of 1.25, a width of 803 is 1003.75 and gives 1004.
int ViewWindow::glWidth() const {
    return static_cast<int>(std::lround(width() * ratio()));
}
int ViewWindow::glHeight() const {
    return static_cast<int>(std::lround(height() * ratio()));
}

// Runs the set-up at most once, and never after teardown. Each step is tried only if the one
// before it worked, and the first failure is what the handler is told; a failed set-up is not
// tried again.
void ViewWindow::initialize() {
    if (m_initialized || m_tornDown) {
        return;
    }
    // Set before the work starts, so an expose event arriving during create() cannot start a
    // second set-up.
    m_initialized = true;
    GLSetup result = GLSetup::Ready;
    if (!handle()) {
        create();
    }
    if (!handle()) {
        result = GLSetup::NoWindowSurface;
    } else {
        m_context = std::make_unique<QOpenGLContext>();
        m_context->setFormat(requestedFormat());
        if (!m_context->create()) {
            result = GLSetup::NoContext;
        } else if (!formatSuffices(m_context->format())) {
            result = GLSetup::NoPixelFormat;
        } else if (!m_context->makeCurrent(this)) {
            result = GLSetup::NotCurrent;
        }
        // A context that failed a later check is dropped, so teardown has none to make current.
        if (result != GLSetup::Ready) {
            m_context.reset();
        }
    }
    // Settled before onCreate, because deliverResize and paintNow test this flag and the handler
    // may call back into the window.
    m_ready = result == GLSetup::Ready;
    m_handler.onCreate(result);
    if (m_ready) {
        // Resize events that came before this point were dropped because m_ready was false, so the
        // first size is delivered here.
        deliverResize();
        if (isExposed()) {
            requestUpdate();
        }
    }
}

// The order matters: timers and the mouse grab end first so neither can reach a handler that is
// freeing its state, then onDestroy runs with the context still alive, and only then is the
// context deleted.
void ViewWindow::teardown() {
    if (m_tornDown) {
        return;
    }
    // Set first, so a nested call returns at once and the mouse, wheel and key handlers stop
    // calling the view.
    m_tornDown = true;
    for (const auto& [id, qtId] : timers) {
        QObject::killTimer(qtId);
    }
    timers.clear();
    if (captured) {
        setMouseGrabEnabled(false);
        captured = false;
    }
    // A window that was never exposed had no onCreate, so it gets no onDestroy either. After a
    // failed set-up onDestroy is still called, but without a context.
    if (!m_initialized) {
        return;
    }
    if (m_context) {
        // GL objects are freed in whichever context is current, so this window's own must be the
        // current one while onDestroy runs.
        m_context->makeCurrent(this);
    }
    m_handler.onDestroy();
    if (m_context) {
        m_context->doneCurrent();
        m_context.reset();
    }
    m_ready = false;
}

// Called after set-up, on resize events and before each paint; the comparison with the last size
// keeps repeats from the handler. The size compared is in GL pixels, so 800x600 moving from a
// ratio of 1 to 1.5 is reported as 1200x900 although the logical size stayed the same.
void ViewWindow::deliverResize() {
    const int w = glWidth();
    const int h = glHeight();
    if (!m_ready || w <= 0 || h <= 0 || (w == m_lastWidth && h == m_lastHeight)) {
        return;
    }
    // Stored before the call, so a resize nested inside onResize does not report the same size
    // again.
    m_lastWidth = w;
    m_lastHeight = h;
    m_handler.onResize(w, h);
}

void ViewWindow::paintNow() {
    if (!m_ready || !isExposed()) {
        return;
    }
    // Nothing else should switch contexts, but a paint must never draw into another one.
    if (QOpenGLContext::currentContext() != m_context.get()) {
        m_context->makeCurrent(this);
    }
    // Comes before onPaint so the handler draws for the current size, even when the pixel ratio
    // changed without a resize event.
    deliverResize();
    m_handler.onPaint();
}

// requestUpdate arrives here as an UpdateRequest. Drag events are taken next, and the base class
// sends the rest on to the handlers below.
bool ViewWindow::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest) {
        paintNow();
        return true;
    }
    if (handleDrag(event)) {
        return true;
    }
    return QWindow::event(event);
}

void ViewWindow::exposeEvent(QExposeEvent*) {
    if (!isExposed()) {
        return;
    }
    // The first exposure is what triggers the set-up; on later ones this returns at once and only
    // the paint follows.
    initialize();
    paintNow();
}

void ViewWindow::resizeEvent(QResizeEvent*) {
    deliverResize();
}

namespace {
// Floors rather than truncates, so a captured cursor just left of the window stays outside it:
// -0.4 gives -1, where a plain cast would give 0. At a ratio of 1.5, 10.5 is 15.75 and gives 15.
int toGL(double logical, double ratio) {
    return static_cast<int>(std::floor(logical * ratio));
}
} // namespace

void ViewWindow::mousePressEvent(QMouseEvent* event) {
    const auto button = toButton(event->button());
    if (!button || m_tornDown) {
        return;
    }
    m_handler.onButtonDown(*button, toGL(event->position().x(), ratio()),
                           toGL(event->position().y(), ratio()));
}

void ViewWindow::mouseReleaseEvent(QMouseEvent* event) {
    const auto button = toButton(event->button());
    if (!button || m_tornDown) {
        return;
    }
    m_handler.onButtonUp(*button, toGL(event->position().x(), ratio()),
                         toGL(event->position().y(), ratio()));
}

// Qt sends this event in place of the second press, so the handler gets no onButtonDown for that
// press, though its release still arrives through onButtonUp.
void ViewWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto button = toButton(event->button());
    if (!button || m_tornDown) {
        return;
    }
    m_handler.onDoubleClick(*button, toGL(event->position().x(), ratio()),
                            toGL(event->position().y(), ratio()));
}

void ViewWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_tornDown) {
        return;
    }
    m_handler.onMouseMove(toGL(event->position().x(), ratio()),
                          toGL(event->position().y(), ratio()));
}

void ViewWindow::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A purely horizontal scroll has a vertical delta of 0 and is dropped. Fine-grained wheels
    // send steps smaller than 120, which are passed on as they come.
    if (delta == 0 || m_tornDown) {
        return;
    }
    m_handler.onWheel(delta, toGL(event->position().x(), ratio()),
                      toGL(event->position().y(), ratio()));
}

void ViewWindow::keyPressEvent(QKeyEvent* event) {
    if (m_tornDown) {
        return;
    }
    static const std::pair<int, ViewKey> keys[] = {
        {Qt::Key_Escape, ViewKey::Escape},     {Qt::Key_Left, ViewKey::Left},
        {Qt::Key_Right, ViewKey::Right},       {Qt::Key_Up, ViewKey::Up},
        {Qt::Key_Down, ViewKey::Down},         {Qt::Key_PageUp, ViewKey::PageUp},
        {Qt::Key_PageDown, ViewKey::PageDown},
    };
    for (const auto& [qtKey, key] : keys) {
        if (event->key() == qtKey) {
            // Only a key the handler used ends here. An unused one leaves the loop, and any text
            // its event carries is still delivered as characters.
            if (m_handler.onKey(key)) {
                return;
            }
            break;
        }
    }
    // Converting to UCS-4 joins surrogate pairs, so a character outside the basic plane gives one
    // onChar call instead of two. Text of several characters gives one call for each.
    for (const char32_t c : event->text().toUcs4()) {
        m_handler.onChar(c);
    }
}

// The map goes from the handler's ids to Qt's, so the Qt id is searched for among the values. An
// id not in the map is ignored.
void ViewWindow::timerEvent(QTimerEvent* event) {
    for (const auto& [id, qtId] : timers) {
        if (qtId == event->timerId()) {
            const int ours = id; // the handler may change the map
            m_handler.onTimer(ours);
            // The loop must not go on after the handler has run: a setTimer or killTimer call in
            // onTimer may have invalidated its iterator.
            return;
        }
    }
}

std::unique_ptr<GLWindow> GLWindowAccess::create(ViewHandler& handler, FrameLink link,
                                                 QWidget* parent) {
    auto impl = std::make_unique<GLWindow::Impl>();
    impl->window = new ViewWindow(handler, std::move(link));
    // The container takes ownership of the window, so the pointer kept in impl must not be deleted
    // separately.
    impl->container = QWidget::createWindowContainer(impl->window, parent);
    impl->container->setFocusPolicy(Qt::StrongFocus);
    // Lets a layout shrink the view to one pixel, but not to nothing.
    impl->container->setMinimumSize(1, 1);
    impl->container->setAcceptDrops(true);
    impl->container->installEventFilter(new DropFilter(impl->window, impl->container));
    return std::make_unique<GLWindow>(std::move(impl));
}

GLWindow::GLWindow(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

GLWindow::~GLWindow() {
    // Done explicitly while the window and its native surface are intact, since onDestroy needs
    // the context current on that surface.
    m_impl->window->teardown();
    delete m_impl->container; // deletes the window too
}

void GLWindow::repaint() {
    m_impl->window->requestUpdate();
}

void GLWindow::swapBuffers() {
    ViewWindow& w = *m_impl->window;
    // Without a context, as after a failed set-up, the call does nothing.
    if (w.context()) {
        w.context()->swapBuffers(&w);
    }
}

void GLWindow::makeCurrent() {
    ViewWindow& w = *m_impl->window;
    if (w.context()) {
        w.context()->makeCurrent(&w);
    }
}

bool GLWindow::isReady() const {
    return m_impl->window->ready();
}
int GLWindow::width() const {
    return m_impl->window->glWidth();
}
int GLWindow::height() const {
    return m_impl->window->glHeight();
}
double GLWindow::pixelRatio() const {
    return m_impl->window->ratio();
}

void GLWindow::captureMouse() {
    ViewWindow& w = *m_impl->window;
    // The grab can be refused (no window manager); the press's implicit grab still keeps moves
    // coming, so the capture counts as held either way.
    w.setMouseGrabEnabled(true);
    w.captured = true;
}

void GLWindow::releaseMouse() {
    ViewWindow& w = *m_impl->window;
    // Lets go only of a capture taken by captureMouse; a second call, or one without a capture,
    // does nothing.
    if (w.captured) {
        w.setMouseGrabEnabled(false);
        w.captured = false;
    }
}

bool GLWindow::holdsCapture() const {
    return m_impl->window->captured;
}

// Both arguments are read and overwritten. Dividing by the ratio returns to logical units and
// drops the fraction: 301 at a ratio of 1.5 becomes 200 before it is mapped to the screen.
void GLWindow::clientToScreen(int& x, int& y) const {
    const ViewWindow& w = *m_impl->window;
    const QPoint global =
        w.mapToGlobal(QPoint(static_cast<int>(x / w.ratio()), static_cast<int>(y / w.ratio())));
    x = global.x();
    y = global.y();
}

void GLWindow::setTimer(int id, int milliseconds) {
    ViewWindow& w = *m_impl->window;
    // Without this the old Qt timer would keep running after its map entry was overwritten, and
    // nothing could stop it by id.
    killTimer(id);
    const int qtId = w.startTimer(std::max(milliseconds, kMinimumTimerPeriod), Qt::PreciseTimer);
    // Qt returns 0 when it cannot start a timer. No entry is made then, so timerRunning reports
    // false.
    if (qtId != 0) {
        w.timers[id] = qtId;
    }
}

void GLWindow::killTimer(int id) {
    ViewWindow& w = *m_impl->window;
    const auto it = w.timers.find(id);
    if (it != w.timers.end()) {
        w.QObject::killTimer(it->second);
        w.timers.erase(it);
    }
}

bool GLWindow::timerRunning(int id) const {
    return m_impl->window->timers.count(id) != 0;
}

// The command comes either from the responder or from a real menu, and both ways end in the same
// routing step. 0 stands for no choice throughout.
CommandId GLWindow::showPopupMenu(const Menu& menu, int x, int y) {
    ViewWindow& w = *m_impl->window;
    // With no stateOf callback in the link every command has no state, which counts as disabled in
    // the check below.
    const CommandStateLookup stateOf = [&w](CommandId id) {
        return w.link.stateOf ? w.link.stateOf(id) : std::optional<CommandState>();
    };
    const auto enabled = [&stateOf](CommandId id) {
        const std::optional<CommandState> state = stateOf(id);
        return state && state->enabled;
    };
    CommandId chosen = 0;
    if (popupResponder()) {
        // Works on a copy, so a responder that calls setPopupResponder does not destroy the
        // function being run.
        PopupResponder respond = popupResponder();
        chosen = respond(menu);
        if (chosen != 0 && (!enabled(chosen) || !containsEnabledCommand(menu, chosen))) {
            chosen = 0; // a real menu would not have let the user choose it
        }
    } else {
        const FocusKeeper keeper;
        QMenu popup;
        // The callback is empty because the command is run once, further down, from what exec
        // returns.
        buildMenu(popup, menu, [](CommandId) {});
        updateMenuStates(popup, stateOf);
        // clientToScreen overwrites its arguments, so it is given copies.
        int gx = x;
        int gy = y;
        clientToScreen(gx, gy);
        if (QAction* action = popup.exec(QPoint(gx, gy))) {
            chosen = action->data().toUInt();
        }
    }
    // Runs after the popup and the focus keeper have gone out of scope, so a command that opens a
    // dialog does not do so over an open menu. The choice is returned even when the link has no
    // run callback.
    if (chosen != 0 && w.link.run) {
        w.link.run(chosen);
    }
    return chosen;
}

void GLWindow::setStatusText(unsigned paneId, const std::string& text) {
    // Callbacks in the link may be empty, and calling an empty std::function throws, so this and
    // the following methods test first and otherwise drop the request.
    if (m_impl->window->link.setPaneText) {
        m_impl->window->link.setPaneText(paneId, text);
    }
}

void GLWindow::setStatusWidth(unsigned paneId, int width) {
    if (m_impl->window->link.setPaneWidth) {
        m_impl->window->link.setPaneWidth(paneId, width);
    }
}

void GLWindow::setSidePanelText(const std::string& text) {
    if (m_impl->window->link.setPanelText) {
        m_impl->window->link.setPanelText(text);
    }
}

void GLWindow::setSidePanelVisible(bool visible) {
    if (m_impl->window->link.setPanelVisible) {
        m_impl->window->link.setPanelVisible(visible);
    }
}

bool GLWindow::sidePanelVisible() const {
    return m_impl->window->link.panelVisible && m_impl->window->link.panelVisible();
}

// Rounds up so that lines spaced by this height do not overlap: a font height of 17 at a ratio of
// 1.25 is 21.25 and gives 22.
int overlayLineHeight(double pixelRatio) {
    return static_cast<int>(std::ceil(QFontMetrics(QGuiApplication::font()).height() * pixelRatio));
}

// Draws into whichever context is current without switching to its own, and relies on the viewport
// covering the whole window. Lines are drawn in list order, so later ones lie on top.
void GLWindow::drawTexts(const std::vector<OverlayText>& texts) {
    ViewWindow& w = *m_impl->window;
    const int viewWidth = w.glWidth();
    const int viewHeight = w.glHeight();
    // Returns before anything is pushed, so the GL stacks stay balanced.
    if (!w.context() || texts.empty() || viewWidth <= 0 || viewHeight <= 0) {
        return;
    }
    const double ratio = w.ratio();
    const QFont font = QGuiApplication::font();
    const QFontMetrics metrics(font);
    // Each line is painted into an image and copied into the picture with its coverage as
    // alpha; the fixed-function state around it is saved and restored.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT |
                 GL_TRANSFORM_BIT);
    // Pixel store settings are client state, which glPushAttrib does not save.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // The attribute stack saves the matrix mode but not the matrices, so each matrix is pushed on
    // its own stack.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one GL pixel, with the origin at the bottom left.
    glOrtho(0, viewWidth, 0, viewHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The scene's depth values could hide the text, and an enabled texture would alter its pixels.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // The image's colours are already multiplied by their alpha, so the source factor is one;
    // GL_SRC_ALPHA would apply it twice and darken the glyph edges.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelZoom(1.0f, 1.0f);
    for (const OverlayText& t : texts) {
        const QString text = QString::fromStdString(t.text);
        const QSize logical(metrics.horizontalAdvance(text) + 2, metrics.height());
        // The image is sized in GL pixels but painted in logical ones: at a ratio of 2, a line of
        // 50x16 gets an image of 100x32 and the font is drawn at double resolution.
        QImage image(logical * ratio, QImage::Format_RGBA8888_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(QColor(t.red, t.green, t.blue));
            painter.drawText(QRect(QPoint(0, 0), logical), Qt::AlignLeft | Qt::AlignTop, text);
        }
        const int width = image.width();
        const int height = image.height();
        int left = t.x;
        if (t.align == OverlayText::Align::Right) {
            left = t.x - width;
        } else if (t.align == OverlayText::Align::Centre) {
            left = t.x - width / 2;
        }
        // A raster position outside the viewport would draw nothing: the line is kept inside.
        left = std::clamp(left, 0, std::max(0, viewWidth - width));
        const int bottom =
            std::clamp(viewHeight - t.y - height, 0, std::max(0, viewHeight - height));
        // QImage stores the top row first, while glDrawPixels draws from the bottom row up.
        const QImage rows = image.mirrored(false, true);
        glRasterPos2i(left, bottom);
        glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.constBits());
    }
    // Each matrix is popped in its own mode; glPopAttrib then brings back the caller's mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

namespace {

// Takes GL pixels and divides by the ratio, because the handlers multiply by it again. sendEvent
// delivers at once, so the event can live on the stack and the view has reacted when this returns.
void sendMouse(ViewWindow& w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               int x, int y) {
    const QPointF local(x / w.ratio(), y / w.ratio());
    const QPointF global = w.mapToGlobal(local);
    QMouseEvent event(type, local, global, button, buttons, QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(&w, &event);
}

} // namespace

void GLWindow::sendButtonDown(MouseButton button, int x, int y) {
    // Qt counts the pressed button among those held during a press; the release below reports none
    // held.
    sendMouse(*m_impl->window, QEvent::MouseButtonPress, toQt(button), toQt(button), x, y);
}

void GLWindow::sendButtonUp(MouseButton button, int x, int y) {
    sendMouse(*m_impl->window, QEvent::MouseButtonRelease, toQt(button), Qt::NoButton, x, y);
}

void GLWindow::sendMouseMove(int x, int y) {
    sendMouse(*m_impl->window, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, x, y);
}

void GLWindow::sendDoubleClick(MouseButton button, int x, int y) {
    ViewWindow& w = *m_impl->window;
    sendButtonDown(button, x, y);
    sendButtonUp(button, x, y);
    sendMouse(w, QEvent::MouseButtonDblClick, toQt(button), toQt(button), x, y);
    sendButtonUp(button, x, y);
}

void GLWindow::sendWheel(int delta, int x, int y) {
    ViewWindow& w = *m_impl->window;
    const QPointF local(x / w.ratio(), y / w.ratio());
    // The delta goes into the vertical angle, the only part wheelEvent reads; the pixel delta
    // stays empty.
    QWheelEvent event(local, w.mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      QGuiApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&w, &event);
}

void GLWindow::sendDrop(const std::vector<std::string>& paths) {
    // Goes straight to delivery, at once and without the local-file check or the queued call of a
    // real drop.
    m_impl->window->deliverDrop(paths);
}

void GLWindow::sendText(const std::string& text) {
    // Key code 0 matches no entry in keyPressEvent's table, so the text goes directly to onChar,
    // character by character.
    QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromStdString(text));
    QCoreApplication::sendEvent(m_impl->window, &event);
}

void GLWindow::sendKey(ViewKey key) {
    // Indexed by the enumerator's value, so the order must match ViewKey: PageDown is 6 and picks
    // the last entry. A key added there needs its entry here.
    static const int qtKeys[] = {Qt::Key_Escape, Qt::Key_Left,   Qt::Key_Right,   Qt::Key_Up,
                                 Qt::Key_Down,   Qt::Key_PageUp, Qt::Key_PageDown};
    // The event carries no text, so a key the handler does not use produces no onChar.
    QKeyEvent event(QEvent::KeyPress, qtKeys[static_cast<int>(key)], Qt::NoModifier);
    QCoreApplication::sendEvent(m_impl->window, &event);
}

void setPopupResponder(PopupResponder responder) {
    // The one responder serves the popups of every window and stays in place until it is replaced.
    popupResponder() = std::move(responder);
}

} // namespace platform
