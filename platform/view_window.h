// Inside the platform only: the Qt window behind GLWindow and its link to the main frame.
#pragma once

#include "platform/gl_window.h"
#include "platform/menu_builder.h"

#include <QOpenGLContext>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QWidget;

namespace platform {

// What the view needs from the frame it lives in; every member may be empty.
struct FrameLink {
    CommandStateLookup stateOf;
    std::function<void(CommandId)> run;
    std::function<void(unsigned, const std::string&)> setPaneText;
    std::function<void(unsigned, int)> setPaneWidth;
    std::function<void(const std::string&)> setPanelText;
    std::function<void(bool)> setPanelVisible;
    std::function<bool()> panelVisible;
};

// The OpenGL surface: owns the context and turns Qt events into ViewHandler calls.
class ViewWindow : public QWindow {
public:
    ViewWindow(ViewHandler& handler, FrameLink link);
    ~ViewWindow() override;

    // Creates the context and calls onCreate, once; later calls do nothing.
    void initialize();
    // Calls onDestroy with the context current and deletes the context, once.
    void teardown();
    void paintNow();

    bool ready() const { return m_ready; }
    double ratio() const { return devicePixelRatio(); }
    int glWidth() const;
    int glHeight() const;
    QOpenGLContext* context() const { return m_context.get(); }

    // Drag-and-drop of files, from this window or its container widget: true when handled.
    bool handleDrag(QEvent* event);
    void deliverDrop(const std::vector<std::string>& paths) { m_handler.onDropFiles(paths); }

    bool captured = false;
    FrameLink link;
    std::map<int, int> timers; // our id -> Qt timer id

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void deliverResize();

    ViewHandler& m_handler;
    std::unique_ptr<QOpenGLContext> m_context;
    bool m_initialized = false;
    bool m_ready = false;
    bool m_tornDown = false;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
};

struct GLWindow::Impl {
    ViewWindow* window = nullptr; // owned by container
    QWidget* container = nullptr; // owned by whoever holds GLWindow
};

// Builds GLWindow objects for the frame.
struct GLWindowAccess {
    // A view window embedded in a new container widget under parent.
    static std::unique_ptr<GLWindow> create(ViewHandler& handler, FrameLink link, QWidget* parent);
    static ViewWindow& window(GLWindow& view) { return *view.m_impl->window; }
    static QWidget* container(GLWindow& view) { return view.m_impl->container; }
};

} // namespace platform
