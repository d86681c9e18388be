#pragma once
// Launch at login. The platform facility sits behind AutoLaunch; on Linux it
// is an XDG autostart entry ("<config>/autostart/Dravik.desktop") that starts
// the application's own executable.

#include <QString>

#include <memory>

class AutoLaunch {
public:
    virtual ~AutoLaunch() = default;

    // Whether the platform starts the application at login.
    virtual bool isEnable() const = 0;
    // The platform's success.
    virtual bool enable() = 0;
    virtual bool disable() = 0;

    // Brings the platform in line with the wanted state; does nothing when it
    // already is.
    void updateStatus(bool wanted);

    // The process-wide facility, made at first use for this executable.
    static AutoLaunch &instance();
    // Replaces it (tests, start-up); nullptr restores the default.
    static void setInstance(AutoLaunch *autoLaunch);
};

class XdgAutoLaunch final : public AutoLaunch {
public:
    // autostartDir holds the entry; executable is what the entry starts.
    XdgAutoLaunch(QString autostartDir, QString executable);
    // $XDG_CONFIG_HOME/autostart, else $HOME/.config/autostart.
    static QString defaultAutostartDirectory();

    QString entryPath() const;
    bool isEnable() const override;
    bool enable() override;
    bool disable() override;

private:
    QString execLine() const;

    QString m_dir;
    QString m_executable;
};
