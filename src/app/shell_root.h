#pragma once
// The shell's composition: the cells the views need beyond the state
// container (profile lookups, derived cells), the manager chain with this
// part's managers in their slots, the Shell, Home and Render singletons, and
// the root view's duties. main() makes one and loads the root through it.

#include "manager/manager_chain.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AppContext;
class Theme;
class QQmlApplicationEngine;
class QQuickWindow;
struct ViewOptions;

class ShellRoot : public QObject {
    Q_OBJECT
public:
    ShellRoot(AppContext &context, Theme *theme, const ViewOptions &options, QObject *parent = nullptr);
    ~ShellRoot() override;

    // Loads the root view into engine; false when it could not be loaded.
    bool load(QQmlApplicationEngine &engine);
    // The post-frame start: attach runs Bootstrap.attach.
    void start(std::function<void()> attach);

    // Runs fn after the window's next frame (next turn of the event loop
    // while the window is not exposed).
    void afterNextFrame(std::function<void()> fn);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    AppContext &m_context;
    ManagerChain m_chain;
};
