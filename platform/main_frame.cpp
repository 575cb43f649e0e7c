// The main window built from resource tables, its status panes and the command routing.
#include "platform/main_frame.h"

#include "platform/application.h"
#include "platform/menu_builder.h"
#include "platform/view_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace platform {

namespace {

// Passes the key presses that reach the view's container or the main window itself (no widget
// took them) to the embedded view window: after a command the window system may give the key
// focus back to the main window, which does not forward them by itself.
class KeysToView : public QObject {
public:
    KeysToView(QWindow& view, QWidget* container, QMenuBar* menuBar)
        : QObject(container), m_view(view), m_container(container), m_menuBar(menuBar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        // The menu bar keeps the keys while the user walks its menus with the keyboard; with
        // nothing highlighted it only holds the focus a closed dialog gave back to it.
        if (watched == m_menuBar) {
            if (m_menuBar->activeAction() != nullptr) {
                return false;
            }
            m_container->setFocus();
        }
        QCoreApplication::sendEvent(&m_view, event);
        return true;
    }

private:
    QWindow& m_view;
    QWidget* m_container;
    QMenuBar* m_menuBar;
};

} // namespace
namespace {

// How often toolbar buttons are re-evaluated, since no menu opening announces it.
constexpr int kCommandStatePeriod = 200;
// Both the length of the recent-file list and the size of its id range: with 4, the ids
// kRecentFile to kRecentFile + 3 stand for entries.
constexpr int kRecentCount = 4;

// A close passes two stages: mayClose can veto it, then onClose runs before the event is accepted.
// With no mayClose set, the window closes without asking.
class FrameWindow : public QMainWindow {
public:
    std::function<bool()> mayClose;
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override {
        // The guard may show a modal box; a second close meanwhile must not ask again.
        if (mayClose && !asking) {
            asking = true;
            const bool close = mayClose();
            asking = false;
            if (!close) {
                event->ignore();
                return;
            }
        } else if (asking) {
            event->ignore();
            return;
        }
        if (onClose) {
            onClose();
        }
        event->accept();
    }

private:
    bool asking = false;
};

// The theme's icon wins over the built-in XPM, which serves when no theme name is given or the
// current theme lacks it. With neither, the icon is null.
QIcon toolIcon(const ToolButton& button) {
    if (!button.themeIcon.empty()) {
        const QString name = QString::fromStdString(button.themeIcon);
        if (QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    if (button.xpm) {
        return QIcon(QPixmap(button.xpm));
    }
    return {};
}

// Menu text of a recent-file entry: its number as mnemonic, '&' in the path shown literally.
QString recentText(int index, const std::string& path) {
    QString shown = QString::fromStdString(path);
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    // The path is filled in last, so a "%1" inside it is not taken for a placeholder. Index 0 with
    // "a&b.txt" gives "&1 a&&b.txt".
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

} // namespace

struct MainFrame::Impl {
    FrameWindow window;
    QToolBar* toolbar = nullptr;
    StringTable strings;
    std::vector<QMenu*> menus; // top-level menus
    std::multimap<CommandId, QAction*> menuActions;
    std::map<CommandId, QAction*> toolActions;
    std::vector<QAction*> accelerators;
    std::map<unsigned, QLabel*> panes;
    QTimer stateTimer;
    CommandTargets targets;
    std::unique_ptr<GLWindow> view;
    // A view closed from inside one of its own calls; deleted once that call has returned.
    std::unique_ptr<GLWindow> retiredView;
    std::function<void(const std::string&)> recentHandler;
    // The disabled placeholder item that recent-file entries replace, and its menu.
    QAction* recentPlaceholder = nullptr;
    QMenu* recentMenu = nullptr;
    std::vector<QAction*> recentActions;
    std::vector<std::string> recentPaths;
    QAction* toolbarToggle = nullptr;
    QAction* statusToggle = nullptr;
    QDockWidget* panel = nullptr;
    QPlainTextEdit* panelText = nullptr;
    std::string geometryGroup;

    // The panel is as wide as its longest line: it grows with a longer line at once and fits
    // its text anew each time it is shown, so that numbers changing their length while the
    // point moves do not make it jump.
    void fitPanelToText(bool shrink) {
        const QFontMetrics metrics(panelText->font());
        int widest = 0;
        for (const QString& line : panelText->toPlainText().split(QLatin1Char('\n'))) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        const int margins =
            2 * (panelText->frameWidth() +
                 static_cast<int>(std::ceil(panelText->document()->documentMargin()))) +
            panelText->verticalScrollBar()->sizeHint().width() + metrics.averageCharWidth();
        const int needed = widest + margins;
        if (shrink || needed > panelText->minimumWidth()) {
            panelText->setMinimumWidth(needed);
        }
    }

    // The normal (not maximized) rectangle and the maximized state, under geometryGroup.
    void storeGeometry() {
        if (geometryGroup.empty() || !window.isVisible()) {
            return;
        }
        const QRect normal = window.isMaximized() ? window.normalGeometry() : window.geometry();
        // move() places the window's frame, which a window manager draws around the client
        // area that geometry() gives: the frame's corner is kept, or each run would creep down.
        const QPoint corner = normal.topLeft() - (window.geometry().topLeft() - window.pos());
        const std::string key = geometryGroup + "/";
        storeNumber(key + "X", corner.x());
        storeNumber(key + "Y", corner.y());
        storeNumber(key + "Width", normal.width());
        storeNumber(key + "Height", normal.height());
        storeFlag(key + "Maximized", window.isMaximized());
    }

    // The stored geometry applied to the hidden window; false when none is stored.
    bool restoreGeometry(bool& maximized) {
        const std::string key = geometryGroup + "/";
        constexpr int kNone = -1;
        const int width = storedNumber(key + "Width", kNone);
        const int height = storedNumber(key + "Height", kNone);
        if (geometryGroup.empty() || width <= 0 || height <= 0) {
            return false;
        }
        QRect rect(storedNumber(key + "X", 0), storedNumber(key + "Y", 0), width, height);
        // A screen that was there last time may be gone: keep the window where it can be seen,
        // and no larger than the screen that shows it.
        bool seen = false;
        for (const QScreen* screen : QGuiApplication::screens()) {
            seen = seen || screen->availableGeometry().intersects(rect);
        }
        if (const QScreen* primary = QGuiApplication::primaryScreen(); primary && !seen) {
            const QRect area = primary->availableGeometry();
            rect.setSize(rect.size().boundedTo(area.size()));
            rect.moveCenter(area.center());
        }
        window.resize(rect.size());
        window.move(rect.topLeft());
        maximized = storedFlag(key + "Maximized", false);
        return true;
    }

    std::string text(unsigned id) const {
        const auto it = strings.find(id);
        return it == strings.end() ? std::string() : it->second;
    }

    // A recent-file id counts only while an entry stands behind it: with two paths, kRecentFile +
    // 1 is handled and kRecentFile + 2 is not. This check also guards the index that run uses on
    // recentPaths.
    bool ownHandles(CommandId id) const {
        if (id == commands::kExit || id == commands::kToggleToolbar ||
            id == commands::kToggleStatusBar) {
            return true;
        }
        if (id >= commands::kRecentFile && id < commands::kRecentFile + kRecentCount) {
            return id - commands::kRecentFile < recentPaths.size();
        }
        return false;
    }

    // The order is the priority: view, document, frame, application, and the first target that
    // claims the id gets it. Null targets are skipped. Nothing is cached, so a target may change
    // its answer between calls.
    CommandTarget* handlerOf(CommandId id) const {
        for (CommandTarget* target :
             {targets.view, targets.document, targets.frame, targets.application}) {
            if (target && target->handlesCommand(id)) {
                return target;
            }
        }
        return nullptr;
    }

    bool isHandled(CommandId id) const { return handlerOf(id) || ownHandles(id); }

    // An empty result means nobody handles the command, which differs from a handled but disabled
    // one. Targets are asked before the frame's own commands, so a target that claims kExit
    // replaces the built-in behaviour.
    std::optional<CommandState> stateOf(CommandId id) const {
        if (CommandTarget* target = handlerOf(id)) {
            return target->commandState(id);
        }
        if (ownHandles(id)) {
            return CommandState{};
        }
        return std::nullopt;
    }

    bool isEnabled(CommandId id) const {
        const std::optional<CommandState> state = stateOf(id);
        return state && state->enabled;
    }

    bool run(CommandId id) {
        if (!isEnabled(id)) {
            return false;
        }
        // A command chosen ends what the message pane said before (a hint, a notice); the
        // command may say something of its own.
        showIdleMessage();
        if (CommandTarget* target = handlerOf(id)) {
            target->runCommand(id);
            return true;
        }
        if (id == commands::kExit) {
            window.close();
        } else if (id == commands::kToggleToolbar) {
            toolbar->setVisible(toolbar->isHidden());
        } else if (id == commands::kToggleStatusBar) {
            window.statusBar()->setVisible(window.statusBar()->isHidden());
        } else {
            const std::string path = recentPaths[id - commands::kRecentFile];
            if (recentHandler) {
                recentHandler(path);
            }
        }
        return true;
    }

    void showIdleMessage() {
        const auto pane = panes.find(kMessagePane);
        if (pane != panes.end()) {
            const std::string idle = text(kIdleMessageString);
            pane->second->setText(QString::fromStdString(idle.empty() ? "Ready" : idle));
        }
    }

    // Replaces the entries in the menu and recentPaths together, so that an id's offset from
    // kRecentFile stays the index of its path. Does nothing when the menus hold no placeholder.
    void refreshRecentEntries() {
        if (!recentMenu || !recentPlaceholder) {
            return;
        }
        for (QAction* action : recentActions) {
            recentMenu->removeAction(action);
            delete action;
        }
        recentActions.clear();
        recentPaths = RecentFileList(kRecentCount).paths();
        recentPlaceholder->setVisible(recentPaths.empty());
        const auto [prompt, tip] = splitPrompt(text(commands::kRecentFile));
        for (size_t i = 0; i < recentPaths.size(); ++i) {
            auto* action = new QAction(recentText(static_cast<int>(i), recentPaths[i]), recentMenu);
            const CommandId id = commands::kRecentFile + static_cast<CommandId>(i);
            action->setData(id);
            action->setStatusTip(QString::fromStdString(prompt));
            QObject::connect(action, &QAction::triggered, action, [this, id] { run(id); });
            // Inserting before the placeholder keeps the entries in list order and in the
            // placeholder's position. The placeholder stays in the menu, hidden, as the anchor for
            // the next refresh and as the item shown again when the list is empty.
            recentMenu->insertAction(recentPlaceholder, action);
            recentActions.push_back(action);
        }
    }

    void updateStates() {
        const CommandStateLookup lookup = [this](CommandId id) { return stateOf(id); };
        for (QMenu* menu : menus) {
            updateMenuStates(*menu, lookup);
        }
        for (auto& [id, action] : toolActions) {
            updateActionState(*action, lookup);
        }
        // The check marks come from the bars themselves, after the general pass. That corrects the
        // mark a checkable action flips on its own when triggered, and follows a bar shown or
        // hidden by other means.
        toolbarToggle->setChecked(!toolbar->isHidden());
        statusToggle->setChecked(!window.statusBar()->isHidden());
    }

    // Searches depth first and keeps the first match, with the menu that directly contains it. It
    // must run before refreshRecentEntries, because the first recent entry carries the same id as
    // the placeholder.
    void findRecentPlaceholder(QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (QMenu* sub = action->menu()) {
                findRecentPlaceholder(*sub);
            } else if (!action->isSeparator() && action->data().toUInt() == commands::kRecentFile &&
                       !recentPlaceholder) {
                recentPlaceholder = action;
                recentMenu = &menu;
            }
        }
    }

    // Flattens a menu and its submenus into menuActions. Recent entries are created later and
    // never enter this map, so lookups by id have to search recentActions as well.
    void collect(QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (QMenu* sub = action->menu()) {
                collect(*sub);
            } else if (!action->isSeparator()) {
                menuActions.emplace(action->data().toUInt(), action);
            }
        }
    }

    // Once a menu has closed with Escape, the view's keys work at once: the menu bar would
    // otherwise keep the keyboard, its title highlighted, until a second Escape or a click.
    // Only then: a command that opens a dialog must leave the keyboard to the dialog.
    void refocusViewLater() {
        QTimer::singleShot(0, &window, [this] {
            if (!view || QApplication::activePopupWidget() || QApplication::activeModalWidget() ||
                QApplication::focusWidget() != window.menuBar()) {
                return;
            }
            GLWindowAccess::container(*view)->setFocus(Qt::OtherFocusReason);
        });
    }

    // Deletes the view at once, so it must not be reached from one of the view's own calls;
    // retireView serves that case. The central widget is taken out first because QMainWindow owns
    // it while it is installed.
    void destroyView() {
        if (!view) {
            return;
        }
        window.takeCentralWidget();
        view.reset();
    }

    // Closing may come from the view's own handler (a popup's Exit), so the view's resources
    // go now but the window object lives until control is back in the event loop.
    void retireView() {
        if (!view) {
            return;
        }
        GLWindowAccess::window(*view).teardown();
        window.takeCentralWidget()->hide();
        // From here view is null, so MainFrame::view returns null and a second close finds nothing
        // to retire.
        retiredView = std::move(view);
        // A zero delay fires only when the event loop runs again. With window as context the call
        // is dropped if the window dies first, and retiredView is then freed with Impl.
        QTimer::singleShot(0, &window, [this] { retiredView.reset(); });
    }
};

MainFrame::MainFrame(const Resources& resources) : m_impl(std::make_unique<Impl>()) {
    Impl& d = *m_impl;
    d.strings = resources.strings;
    d.window.onClose = [&d] {
        d.storeGeometry();
        d.retireView();
    };
    const auto choose = [&d](CommandId id) { d.run(id); };

    for (const MenuItem& top : resources.menuBar) {
        if (top.kind != MenuItem::Kind::Submenu) {
            continue;
        }
        QMenu* menu = d.window.menuBar()->addMenu(QString::fromStdString(top.text));
        buildMenu(*menu, top.items, choose, &d.strings);
        d.menus.push_back(menu);
        d.collect(*menu);
        d.findRecentPlaceholder(*menu);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [&d, menu] {
            if (d.recentMenu == menu) {
                d.refreshRecentEntries();
            }
            d.updateStates();
        });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [&d] { d.refocusViewLater(); });
    }

    d.toolbar = d.window.addToolBar(QStringLiteral("Toolbar"));
    d.toolbar->setObjectName(QStringLiteral("toolbar"));
    d.toolbar->setIconSize(QSize(16, 16));
    for (const ToolButton& button : resources.toolbar) {
        if (button.command == 0) {
            d.toolbar->addSeparator();
            continue;
        }
        const auto [prompt, tip] = splitPrompt(d.text(button.command));
        QAction* action = d.toolbar->addAction(toolIcon(button),
                                               QString::fromStdString(tip.empty() ? prompt : tip));
        action->setData(button.command);
        action->setStatusTip(QString::fromStdString(prompt));
        if (!tip.empty()) {
            action->setToolTip(QString::fromStdString(tip));
        }
        const CommandId id = button.command;
        QObject::connect(action, &QAction::triggered, action, [&d, id] { d.run(id); });
        d.toolActions[id] = action;
    }

    // Accelerators always consume their keys; they run the command only when it is handled and
    // enabled. A key without Ctrl, Alt or Meta is one a person types into a box, so it counts
    // only while the main window itself is active, not a dialog over it.
    for (const Accelerator& accelerator : resources.accelerators) {
        auto* action = new QAction(&d.window);
        const QKeySequence keys = QKeySequence::fromString(QString::fromStdString(accelerator.keys),
                                                           QKeySequence::PortableText);
        action->setShortcut(keys);
        const bool typed =
            keys.isEmpty() || !(keys[0].keyboardModifiers() &
                                (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        action->setShortcutContext(typed ? Qt::WindowShortcut : Qt::ApplicationShortcut);
        const CommandId id = accelerator.command;
        QObject::connect(action, &QAction::triggered, action, [&d, id] { d.run(id); });
        d.window.addAction(action);
        d.accelerators.push_back(action);
    }

    // The View menu's toggles show a check mark beside the bar that is visible.
    for (auto [id, slot] : {std::pair{commands::kToggleToolbar, &d.toolbarToggle},
                            std::pair{commands::kToggleStatusBar, &d.statusToggle}}) {
        const auto it = d.menuActions.find(id);
        if (it != d.menuActions.end()) {
            it->second->setCheckable(true);
            *slot = it->second;
        } else {
            *slot = new QAction(&d.window); // keeps updateStates simple
            (*slot)->setCheckable(true);
        }
    }

    // The side panel: not closable, movable or floating, so that its command alone shows it.
    d.panel = new QDockWidget(&d.window);
    d.panel->setObjectName(QStringLiteral("sidePanel"));
    d.panel->setFeatures(QDockWidget::NoDockWidgetFeatures);
    d.panelText = new QPlainTextEdit(d.panel);
    d.panelText->setReadOnly(true);
    d.panelText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    d.panelText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    d.panelText->setLineWrapMode(QPlainTextEdit::NoWrap);
    d.panel->setWidget(d.panelText);
    d.window.addDockWidget(Qt::RightDockWidgetArea, d.panel);
    d.panel->hide();

    setStatusPanes({kMessagePane});
    d.refreshRecentEntries();
    d.stateTimer.setInterval(kCommandStatePeriod);
    QObject::connect(&d.stateTimer, &QTimer::timeout, &d.window, [&d] { d.updateStates(); });
    d.stateTimer.start();
    d.updateStates();
}

MainFrame::~MainFrame() {
    m_impl->stateTimer.stop();
    m_impl->storeGeometry();
    m_impl->destroyView();
}

void MainFrame::setTitle(const std::string& title) {
    m_impl->window.setWindowTitle(QString::fromStdString(title));
}

void MainFrame::setModified(bool modified) {
    m_impl->window.setWindowModified(modified);
}

// Qt keeps the "[*]" marker in the stored title, so it is resolved here as on screen: "[*]plan"
// reads "*plan" when modified and "plan" otherwise.
std::string MainFrame::title() const {
    const QMainWindow& w = m_impl->window;
    QString shown = w.windowTitle();
    shown.replace(QStringLiteral("[*]"), w.isWindowModified() ? QStringLiteral("*") : QString());
    return shown.toStdString();
}

void MainFrame::setCloseGuard(std::function<bool()> mayClose) {
    m_impl->window.mayClose = std::move(mayClose);
}

void MainFrame::keepGeometry(const std::string& group) {
    m_impl->geometryGroup = group;
}

void MainFrame::show(int width, int height) {
    Impl& d = *m_impl;
    bool maximized = false;
    if (!d.restoreGeometry(maximized)) {
        d.window.resize(width, height);
    }
    if (maximized) {
        d.window.showMaximized();
    } else {
        d.window.show();
    }
    if (d.view) {
        GLWindowAccess::window(*d.view).initialize();
    }
    d.updateStates();
}

void MainFrame::close() {
    m_impl->window.close();
}

bool MainFrame::isVisible() const {
    return m_impl->window.isVisible();
}

GLWindow& MainFrame::createView(ViewHandler& handler) {
    Impl& d = *m_impl;
    d.destroyView();
    FrameLink link;
    link.stateOf = [&d](CommandId id) { return d.stateOf(id); };
    link.run = [&d](CommandId id) { d.run(id); };
    link.setPaneText = [this](unsigned id, const std::string& text) { setPaneText(id, text); };
    link.setPaneWidth = [this](unsigned id, int width) { setPaneWidth(id, width); };
    link.setPanelText = [this](const std::string& text) { setSidePanelText(text); };
    link.setPanelVisible = [this](bool visible) { setSidePanelVisible(visible); };
    link.panelVisible = [this] { return sidePanelVisible(); };
    d.view = GLWindowAccess::create(handler, std::move(link), &d.window);
    QWidget* container = GLWindowAccess::container(*d.view);
    d.window.setCentralWidget(container);
    // Focus that returns to the window (after a progress or message window closes) goes on to
    // the view's container, and keys that reach the container or the window itself go on to the
    // view, so that its own keys (arrows, Escape, typed characters) keep reaching it: X may give
    // them to the main window while the toolkit thinks the embedded view has the focus (under a
    // window manager, or with none after a menu or a dialog closed).
    d.window.setFocusProxy(container);
    auto* keys = new KeysToView(GLWindowAccess::window(*d.view), container, d.window.menuBar());
    container->installEventFilter(keys);
    d.window.installEventFilter(keys);
    d.window.menuBar()->installEventFilter(keys);
    container->setFocus();
    if (d.window.isVisible()) {
        GLWindowAccess::window(*d.view).initialize();
    }
    return *d.view;
}

GLWindow* MainFrame::view() {
    return m_impl->view.get();
}

void MainFrame::destroyView() {
    m_impl->destroyView();
}

void MainFrame::setStatusPanes(const std::vector<unsigned>& ids) {
    Impl& d = *m_impl;
    QStatusBar* bar = d.window.statusBar();
    for (auto& [id, label] : d.panes) {
        bar->removeWidget(label);
        delete label;
    }
    d.panes.clear();
    for (const unsigned id : ids) {
        auto* label = new QLabel(bar);
        if (id == kMessagePane) {
            bar->addWidget(label, 1);
        } else {
            label->setText(QString::fromStdString(d.text(id)));
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setMinimumWidth(label->sizeHint().width());
            bar->addPermanentWidget(label);
        }
        d.panes[id] = label;
    }
    d.showIdleMessage();
}

void MainFrame::showIdleMessage() {
    m_impl->showIdleMessage();
}

void MainFrame::setPaneText(unsigned id, const std::string& text) {
    const auto it = m_impl->panes.find(id);
    if (it != m_impl->panes.end()) {
        it->second->setText(QString::fromStdString(text));
    }
}

std::string MainFrame::paneText(unsigned id) const {
    const auto it = m_impl->panes.find(id);
    if (it == m_impl->panes.end()) {
        return {};
    }
    // A status tip temporarily covers the message label without changing its text, so the message
    // on show takes precedence over the stored one.
    if (id == kMessagePane) {
        const QString prompt = m_impl->window.statusBar()->currentMessage();
        if (!prompt.isEmpty()) {
            return prompt.toStdString();
        }
    }
    return it->second->text().toStdString();
}

// Ignores unknown ids and widths of 0 or less. The message pane is excluded because a fixed width
// would defeat its stretch.
void MainFrame::setPaneWidth(unsigned id, int width) {
    const auto it = m_impl->panes.find(id);
    if (it != m_impl->panes.end() && width > 0 && id != kMessagePane) {
        it->second->setFixedWidth(width);
    }
}

void MainFrame::setSidePanelTitle(const std::string& title) {
    m_impl->panel->setWindowTitle(QString::fromStdString(title));
}

void MainFrame::setSidePanelText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    // Setting the same text again would drop the user's selection.
    if (m_impl->panelText->toPlainText() != shown) {
        m_impl->panelText->setPlainText(shown);
        m_impl->fitPanelToText(false);
    }
}

void MainFrame::setSidePanelVisible(bool visible) {
    if (visible && m_impl->panel->isHidden()) {
        m_impl->fitPanelToText(true);
    }
    m_impl->panel->setVisible(visible);
}

bool MainFrame::sidePanelFitsText() const {
    return m_impl->panelText->horizontalScrollBar()->maximum() == 0;
}

bool MainFrame::sidePanelVisible() const {
    return !m_impl->panel->isHidden();
}

std::string MainFrame::sidePanelText() const {
    return m_impl->panelText->toPlainText().toStdString();
}

// The targets are kept as plain pointers and asked on every timer tick, so each must stay alive
// until it is replaced here. The immediate update spares the wait for the next tick.
void MainFrame::setCommandTargets(const CommandTargets& targets) {
    m_impl->targets = targets;
    m_impl->updateStates();
}

bool MainFrame::isCommandHandled(CommandId command) const {
    return m_impl->isHandled(command);
}

bool MainFrame::runCommand(CommandId command) {
    return m_impl->run(command);
}

void MainFrame::updateCommandStates() {
    m_impl->refreshRecentEntries();
    m_impl->updateStates();
}

void MainFrame::setRecentFileHandler(std::function<void(const std::string&)> handler) {
    m_impl->recentHandler = std::move(handler);
}

std::optional<bool> MainFrame::menuItemEnabled(CommandId command) const {
    // A recent-file entry stands where the placeholder with the first entry's id was.
    for (QAction* action : m_impl->recentActions) {
        if (action->data().toUInt() == command) {
            return action->isEnabled();
        }
    }
    const auto it = m_impl->menuActions.find(command);
    if (it != m_impl->menuActions.end()) {
        return it->second->isEnabled();
    }
    return std::nullopt;
}

// Reports the state last applied to the button; call updateCommandStates first when an up-to-date
// answer is needed. An empty result means the toolbar has no such button.
std::optional<bool> MainFrame::toolButtonEnabled(CommandId command) const {
    const auto it = m_impl->toolActions.find(command);
    if (it == m_impl->toolActions.end()) {
        return std::nullopt;
    }
    return it->second->isEnabled();
}

// Each step must equal an item's text exactly, '&' included. An empty path lists the menu bar and
// an unknown step gives an empty list. Hidden items are left out and separators appear as empty
// strings.
std::vector<std::string> MainFrame::menuTexts(const std::vector<std::string>& path) const {
    QList<QAction*> actions = m_impl->window.menuBar()->actions();
    for (const std::string& step : path) {
        QMenu* next = nullptr;
        for (QAction* action : actions) {
            if (action->menu() && action->text().toStdString() == step) {
                next = action->menu();
                break;
            }
        }
        if (!next) {
            return {};
        }
        actions = next->actions();
    }
    std::vector<std::string> texts;
    for (QAction* action : actions) {
        if (action->isVisible()) {
            texts.push_back(action->isSeparator() ? std::string() : action->text().toStdString());
        }
    }
    return texts;
}

bool MainFrame::chooseMenuItem(CommandId command) {
    // Must come before the search, since the refresh deletes the old recent entries and a pointer
    // found earlier would dangle.
    updateCommandStates();
    QAction* found = nullptr;
    const auto it = m_impl->menuActions.find(command);
    if (it != m_impl->menuActions.end()) {
        found = it->second;
    }
    for (QAction* action : m_impl->recentActions) {
        if (action->data().toUInt() == command) {
            // A recent entry overrides the item from menuActions: for kRecentFile that item is the
            // placeholder, hidden while entries exist.
            found = action;
        }
    }
    if (!found) {
        return false;
    }
    found->trigger(); // does nothing while disabled
    return true;
}

// Tells whether the bar is switched on, so the answer also holds before the frame is shown.
bool MainFrame::toolbarVisible() const {
    return !m_impl->toolbar->isHidden();
}

MainFrame::Placement MainFrame::placement() const {
    const QMainWindow& w = m_impl->window;
    return {w.pos().x(), w.pos().y(), w.width(), w.height(), w.isMaximized()};
}

void MainFrame::place(int x, int y, int width, int height) {
    m_impl->window.resize(width, height);
    m_impl->window.move(x, y);
}

bool MainFrame::statusBarVisible() const {
    return !m_impl->window.statusBar()->isHidden();
}

} // namespace platform
