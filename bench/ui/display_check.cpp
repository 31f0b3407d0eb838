// Display availability check made before the application object exists (see display_check.h).
#include "display_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How long an X server may take to answer a connection before the display counts as unusable.
constexpr auto xServerPatience = std::chrono::seconds(2);

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The value of a Qt option given as "-name value" (or "--name value"), or empty.
std::string optionValue(const std::vector<std::string> &args, const std::string &name)
{
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "-" + name || args[i] == "--" + name)
            return args[i + 1];
    return "";
}

// The folders Qt takes platform plugins from: the explicit plugin path if one is given, then platforms/
// under every library path.
QStringList platformPluginFolders(const std::vector<std::string> &args)
{
    QStringList folders;
    std::string explicitPath = optionValue(args, "platformpluginpath");
    if (explicitPath.empty())
        explicitPath = environment("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!explicitPath.empty())
        folders << QString::fromStdString(explicitPath);
    for (const QString &path : QCoreApplication::libraryPaths())
        folders << path + "/platforms";
    return folders;
}

// True when a platform plugin in the folders answers to `name`: Qt matches the keys in each plugin's
// metadata, whatever the case. The metadata is read from the files; no plugin is loaded.
bool platformPluginExists(const QString &name, const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files)) {
            const QJsonObject metaData = QPluginLoader(dir.absoluteFilePath(file)).metaData();
            if (!metaData.value("IID").toString().startsWith("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface"))
                continue;
            for (const QJsonValue key : metaData.value("MetaData").toObject().value("Keys").toArray())
                if (key.toString().compare(name, Qt::CaseInsensitive) == 0)
                    return true;
        }
    }
    return false;
}

enum class XAnswer { answered, refused, silent };

// The connection of a probe that an X server answered, kept until the application has its own.
xcb_connection_t *heldProbe = nullptr;

// Connects to the X server of `display` with libxcb (display name, Xauthority and TCP included) on a
// thread of its own: a socket that accepts and never answers holds xcb_connect for ever, so past the
// patience the attempt is abandoned and finishes, or not, on its own.
XAnswer askXServer(const std::string &display)
{
    struct Attempt {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        bool abandoned = false;
        xcb_connection_t *answered = nullptr;
    };
    const auto attempt = std::make_shared<Attempt>();
    std::thread([attempt, display] {
        xcb_connection_t *connection = xcb_connect(display.c_str(), nullptr);
        const std::lock_guard<std::mutex> hold(attempt->lock);
        if (xcb_connection_has_error(connection) == 0 && !attempt->abandoned) {
            attempt->answered = connection;
        } else {
            xcb_disconnect(connection);
        }
        attempt->done = true;
        attempt->finished.notify_one();
    }).detach();
    std::unique_lock<std::mutex> hold(attempt->lock);
    if (!attempt->finished.wait_for(hold, xServerPatience, [&attempt] { return attempt->done; })) {
        attempt->abandoned = true;
        return XAnswer::silent;
    }
    if (!attempt->answered)
        return XAnswer::refused;
    closeDisplayProbe();
    heldProbe = attempt->answered;
    return XAnswer::answered;
}

// Whether Qt's X11 platform can start: DISPLAY names a server that answers.
bool xDisplayUsable(std::string &reason)
{
    const std::string display = environment("DISPLAY");
    if (display.empty()) {
        reason = "no display (DISPLAY is not set)";
        return false;
    }
    switch (askXServer(display)) {
    case XAnswer::answered:
        return true;
    case XAnswer::refused:
        reason = "cannot connect to display " + display + " (no X server answers there)";
        return false;
    case XAnswer::silent:
        reason = "cannot connect to display " + display + " (no answer within 2 s)";
        return false;
    }
    return false;
}

// Whether one platform of QT_QPA_PLATFORM or -platform ("name" or "name:options") can start.
bool platformUsable(const std::string &platform, const QStringList &pluginFolders, std::string &reason)
{
    const QString name = QString::fromStdString(platform).section(':', 0, 0).toLower();
    if (!platformPluginExists(name, pluginFolders)) {
        reason = "no Qt platform plugin \"" + name.toStdString() + "\" in " + pluginFolders.join(", ").toStdString();
        return false;
    }
    if (name == "xcb")
        return xDisplayUsable(reason);
    if (name.startsWith("wayland") && environment("WAYLAND_DISPLAY").empty()) {
        reason = "no Wayland display (WAYLAND_DISPLAY is not set)";
        return false;
    }
    return true;  // offscreen, minimal, vnc, eglfs and the like need no display server
}

}  // namespace

void closeDisplayProbe()
{
    if (heldProbe)
        xcb_disconnect(heldProbe);
    heldProbe = nullptr;
}

DisplayChoice chooseDisplay(const std::vector<std::string> &args)
{
    DisplayChoice choice;
    std::string platforms = optionValue(args, "platform");
    if (platforms.empty())
        platforms = environment("QT_QPA_PLATFORM");
    const QStringList pluginFolders = platformPluginFolders(args);

    if (platforms.empty()) {
        // Qt's own choice is X11; a Wayland session without X is asked for explicitly.
        std::string xReason;
        if (platformUsable("xcb", pluginFolders, xReason)) {
            choice.usable = true;
        } else if (!environment("WAYLAND_DISPLAY").empty() && platformUsable("wayland", pluginFolders, choice.reason)) {
            choice.usable = true;
            choice.platform = "wayland";
        } else {
            choice.reason = xReason;
        }
        return choice;
    }
    // Qt tries a ";"-separated list in order and takes the first platform that starts.
    for (const QString &platform : QString::fromStdString(platforms).split(';', Qt::SkipEmptyParts)) {
        std::string reason;
        if (platformUsable(platform.toStdString(), pluginFolders, reason)) {
            choice.usable = true;
            choice.reason.clear();
            return choice;
        }
        choice.reason += (choice.reason.empty() ? "" : "; ") + reason;
    }
    if (choice.reason.empty())
        choice.reason = "no platform named in \"" + platforms + "\"";
    return choice;
}
