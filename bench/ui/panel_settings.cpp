// Settings kept between runs (see panel_settings.h). The run reads the settings file once, at the first
// use, and holds its keys; each save writes the whole file anew and renames it over the old one, so a
// crash while saving leaves the old file or the new one, never a mix (settings_file.h). A file that is
// missing, cannot be read or is not one the bench writes is reported once and the panels keep their
// files' values; a bad file is kept aside so that no save overwrites it.
#include "panel_settings.h"

#include "benchnumeric.h"
#include "panel_registry.h"
#include "settings_file.h"
#include "window_frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

SettingsStore &settingsStore()
{
    static SettingsStore &kept = *new SettingsStore;  // outlives Qt's globals, like the panels
    return kept;
}

namespace {

void reportOnce(bool &reported, const QString &line)
{
    if (reported)
        return;
    reported = true;
    std::fprintf(stderr, "bench: %s\n", line.toLocal8Bit().constData());
}

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/bench/bench.ini";
}

void load(SettingsStore &store)
{
    store.path = settingsPath();
    const SettingsLoad read = loadSettingsFile(store.path);
    const QString ownValues = "; using the panels' own values";
    const QString file = "settings file " + store.path;
    switch (read.outcome) {
    case SettingsRead::Read:
        store.kept.values = read.values;
        store.kept.seen = read.identity;
        return;
    case SettingsRead::Missing:
        reportOnce(store.readReported, "no settings kept yet in " + store.path + ownValues);
        return;
    case SettingsRead::FolderUnreadable:
        reportOnce(store.readReported, "settings folder " + QFileInfo(store.path).absolutePath() + " cannot be read (" +
                                           read.detail + ")" + ownValues);
        return;
    case SettingsRead::NotRegular:
        store.savesOff = true;
        reportOnce(store.readReported,
                   file + " is " + read.detail + ", not a regular file" + ownValues + " and saving nothing there");
        return;
    case SettingsRead::Unreadable:
    case SettingsRead::Corrupt: {
        const QString what = file + (read.outcome == SettingsRead::Corrupt ? " is corrupt (" : " cannot be read (") +
                             read.detail + ")";
        QString why;
        const QString aside = keepSettingsFileAside(store.path, &why);
        store.savesOff = aside.isEmpty();
        reportOnce(store.readReported, aside.isEmpty() ? what + " and cannot be kept aside (" + why + ")" + ownValues +
                                                             " and saving nothing there"
                                                       : what + "; kept aside as " + aside + ownValues);
        return;
    }
    }
}

SettingsStore &store()
{
    SettingsStore &store = settingsStore();
    if (!store.loaded) {
        store.loaded = true;
        load(store);
    }
    return store;
}

QVariant keptValue(const QString &key) { return store().kept.values.value(key); }

void keep(const QString &key, const QVariant &value)
{
    KeptSettings &kept = store().kept;
    kept.values.insert(key, value);
    kept.changes.insert(key, value);
}

void forget(const QString &key)
{
    KeptSettings &kept = store().kept;
    kept.values.remove(key);
    kept.changes.insert(key, QVariant());
}

// Saves what changed. A lock another program holds is not waited for, except at quit, so a panel's close
// never stalls; what was not saved then is saved by a later save, at quit at the latest.
void sync(bool atQuit = false)
{
    SettingsStore &kept = store();
    if (kept.savesOff || kept.kept.changes.isEmpty())
        return;
    const SettingsSaveResult saved = saveSettingsFile(kept.path, kept.kept, atQuit);
    switch (saved.outcome) {
    case SettingsSave::Saved:
        if (!saved.detail.isEmpty())
            std::fprintf(stderr, "bench: settings file %s\n", saved.detail.toLocal8Bit().constData());
        return;
    case SettingsSave::Locked:
        if (atQuit)
            reportOnce(kept.saveReported, "settings not saved to " + kept.path + ": " + saved.detail);
        else
            reportOnce(kept.lockReported, "settings not saved yet to " + kept.path + ": " + saved.detail +
                                              "; they are saved at Quit");
        return;
    case SettingsSave::Refused:
        reportOnce(kept.saveReported, "settings not saved: " + saved.detail);
        return;
    case SettingsSave::Failed:
        reportOnce(kept.saveReported, "cannot save the settings to " + kept.path + " (" + saved.detail + ")");
        return;
    }
}

// A user-set value: numerics the user may edit, rings and check boxes. Commands (push buttons, even
// checkable ones such as a start/stop) are never remembered; a control can opt out with remembered=false.
bool isRemembered(QWidget *widget)
{
    const QVariant optOut = widget->property("remembered");
    if (optOut.isValid() && !optOut.toBool())
        return false;
    if (auto *numeric = qobject_cast<BenchNumeric *>(widget))
        return !numeric->isReadOnly();
    return qobject_cast<QComboBox *>(widget) || qobject_cast<QCheckBox *>(widget);
}

QVariant valueOf(QWidget *widget)
{
    if (auto *numeric = qobject_cast<BenchNumeric *>(widget))
        return numeric->value();
    if (auto *ring = qobject_cast<QComboBox *>(widget))
        return ring->currentIndex();
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        return box->isChecked();
    return {};
}

// A kept value no control of that kind can hold, so the file that holds it is not one the bench wrote:
// a number that is not one, or not finite (a spin box shows not-a-number or infinity as its maximum), a
// ring index that is no integer, a switch neither true nor false.
bool isCorrupt(QWidget *widget, const QVariant &value)
{
    bool valid = false;
    if (qobject_cast<BenchNumeric *>(widget)) {
        const double number = value.toDouble(&valid);
        return !valid || !std::isfinite(number);
    }
    if (qobject_cast<QComboBox *>(widget)) {
        value.toInt(&valid);
        return !valid;
    }
    if (qobject_cast<QCheckBox *>(widget))
        return value.toString() != "true" && value.toString() != "false";
    return false;
}

// Shows a kept value, refusing one the control cannot hold; true when the control's value changed.
bool showValue(QWidget *widget, const QVariant &value)
{
    const QSignalBlocker blocker(widget);
    bool valid = false;
    if (auto *numeric = qobject_cast<BenchNumeric *>(widget)) {
        const double number = value.toDouble(&valid);
        if (!valid || number < numeric->minimum() || number > numeric->maximum() || number == numeric->value())
            return false;
        numeric->showValue(number);
        return true;
    }
    if (auto *ring = qobject_cast<QComboBox *>(widget)) {
        const int index = value.toInt(&valid);
        if (!valid || index < 0 || index >= ring->count() || index == ring->currentIndex())
            return false;
        ring->setCurrentIndex(index);
        return true;
    }
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        const QString text = value.toString();
        if (text != "true" && text != "false")
            return false;
        if (box->isChecked() == (text == "true"))
            return false;
        box->setChecked(text == "true");
        return true;
    }
    return false;
}

QString keyOf(const Panel &panel, int control)
{
    return QString::fromStdString(panel.fileName) + "/" + panel.controls.at(control).widget->objectName();
}

QString geometryKey(const Panel &panel) { return QString::fromStdString(panel.fileName) + "/windowGeometry"; }

// A window's place as QWidget::saveGeometry keeps it (versions 1 to 3 of its format): the frame and the
// client area in the normal state, and whether it was maximized.
struct KeptGeometry {
    QRect frame, client;
    bool maximized = false;
};

std::optional<KeptGeometry> readKeptGeometry(const QByteArray &kept)
{
    QDataStream stream(kept);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    KeptGeometry geometry;
    qint32 screen = 0;
    quint8 maximized = 0, fullScreen = 0;
    stream >> magic >> major >> minor >> geometry.frame >> geometry.client >> screen >> maximized >> fullScreen;
    if (stream.status() != QDataStream::Ok || magic != 0x1D9D0CB || major < 1 || major > 3 ||
        !geometry.frame.isValid() || !geometry.client.isValid())
        return std::nullopt;
    geometry.maximized = maximized != 0;
    if (geometry.maximized)  // the frame is the maximized one; the client area is where it goes back to
        geometry.frame = geometry.client;
    if (!geometry.frame.contains(geometry.client))
        return std::nullopt;
    return geometry;
}

// Puts a window back where it was kept: its frame where the frame was, its client area at its kept size.
// Only onto a screen there now: a kept place whose top left corner lies on no screen's free area (another
// screen, a damaged file) leaves the window at its first place; a kept size larger than that area is
// bounded to it (never below the window's minimum), and a frame that fits the area is moved onto it
// wholly. Qt's own restoreGeometry took any size (a huge one crashed the first painting) and moved a
// window at the top of the screen down by a title bar it guessed, on a desktop without one too.
void restoreKeptGeometry(QWidget *window, const QByteArray &kept)
{
    const std::optional<KeptGeometry> geometry = readKeptGeometry(kept);
    if (!geometry)
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const QScreen *candidate) {
        return candidate->availableGeometry().contains(geometry->frame.topLeft());
    });
    if (screen == screens.end())
        return;
    const QRect area = (*screen)->availableGeometry();
    const QSize decorations = geometry->frame.size() - geometry->client.size();
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    const QSize client = geometry->client.size().boundedTo(area.size() - decorations).expandedTo(minimum);
    const QSize frame = client + decorations;
    const auto onto = [](int start, int length, int first, int last) {
        return length > last - first + 1 ? start : std::max(first, std::min(start, last + 1 - length));
    };
    window->resize(client);
    moveFrameTo(window, QPoint(onto(geometry->frame.left(), frame.width(), area.left(), area.right()),
                               onto(geometry->frame.top(), frame.height(), area.top(), area.bottom())));
    if (geometry->maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

// Shows each value and then commits the changed ones in the file's order, so that the program's state
// follows what the panel shows, as when the user sets them one by one.
void applyValues(Panel &panel, const std::vector<std::pair<int, QVariant>> &values)
{
    std::vector<int> changed;
    for (const auto &[control, value] : values) {
        QWidget *widget = panel.controls.at(control).widget;
        if (widget && showValue(widget, value))
            changed.push_back(control);
    }
    for (int control : changed)
        runCallback(panel.handle, control, EVENT_COMMIT);
}

// A "Panel" menu with Defaults, in the window's menu bar (the one the File menu made, so the window grows
// no taller).
void addPanelMenu(Panel &panel)
{
    const QVariant wanted = panel.window->property("panelMenu");
    QLayout *layout = panel.window->layout();
    if ((wanted.isValid() && !wanted.toBool()) || !layout)
        return;
    auto *bar = qobject_cast<QMenuBar *>(layout->menuBar());
    if (!bar) {
        bar = new QMenuBar(panel.window.get());
        layout->setMenuBar(bar);
    }
    QMenu *menu = bar->addMenu("&Panel");
    const int handle = panel.handle;
    QAction *defaults = menu->addAction("&Defaults", [handle] {
        if (Panel *found = findPanel(handle))
            settingsRestoreDefaults(*found);
    });
    defaults->setObjectName("panelDefaults");
    defaults->setToolTip("Gives every control of this panel the value its panel file gives it");
}

// Takes a shown panel's values and geometry into the kept settings.
void keepPanel(Panel &panel)
{
    if (!panel.settingsRestored)
        return;  // never shown: nothing the user set, and the kept values stay as they are
    keep(geometryKey(panel), panel.window->saveGeometry());
    for (const auto &[control, fileValue] : panel.rememberedControls) {
        if (QWidget *widget = panel.controls.at(control).widget)
            keep(keyOf(panel, control), valueOf(widget));
    }
}

}  // namespace

void settingsPanelLoaded(Panel &panel)
{
    for (QWidget *widget : panel.window->findChildren<QWidget *>()) {
        for (const auto &[control, entry] : panel.controls) {
            if (entry.widget == widget && isRemembered(widget))
                panel.rememberedControls.emplace_back(control, valueOf(widget));
        }
    }
    addPanelMenu(panel);
}

void settingsPanelShowing(Panel &panel)
{
    if (panel.settingsRestored)
        return;
    panel.settingsRestored = true;
    const QByteArray geometry = keptValue(geometryKey(panel)).toByteArray();
    if (!geometry.isEmpty())
        restoreKeptGeometry(panel.window.get(), geometry);
    std::vector<std::pair<int, QVariant>> kept;
    for (const auto &[control, fileValue] : panel.rememberedControls) {
        const QString key = keyOf(panel, control);
        const QVariant value = keptValue(key);
        if (!value.isValid())
            continue;
        if (isCorrupt(panel.controls.at(control).widget, value))
            std::fprintf(stderr, "bench: settings file %s holds a corrupt value for %s (%s); keeping the panel's value\n",
                         store().path.toLocal8Bit().constData(), key.toLocal8Bit().constData(),
                         value.toString().toLocal8Bit().constData());
        else
            kept.emplace_back(control, value);
    }
    applyValues(panel, kept);
}

void settingsPanelHiding(Panel &panel)
{
    if (!panel.settingsRestored)
        return;
    keepPanel(panel);
    sync();
}

void settingsSaveAll()
{
    for (Panel *panel : allPanels()) {
        if (panel)
            keepPanel(*panel);
    }
    sync(true);
}

void settingsRestoreDefaults(Panel &panel)
{
    for (const auto &[control, fileValue] : panel.rememberedControls)
        forget(keyOf(panel, control));
    sync();
    applyValues(panel, panel.rememberedControls);
}

const char *settingsFileName()
{
    static std::string name;
    name = settingsPath().toStdString();
    return name.c_str();
}

int ReadSetting(const char *key, char *value, int size)
{
    if (!key || !value || size < 1)
        return UIEBadArgument;
    const QVariant kept = keptValue(QString::fromUtf8(key));
    const QByteArray text = kept.toString().toUtf8();
    const int length = std::min(int(text.size()), size - 1);
    std::copy(text.constData(), text.constData() + length, value);
    value[length] = '\0';
    return kept.isValid() ? 1 : 0;
}

int WriteSetting(const char *key, const char *value)
{
    if (!key || !value)
        return UIEBadArgument;
    keep(QString::fromUtf8(key), QString::fromUtf8(value));
    sync();
    return 0;
}

int GetSettingsFolder(char *path, int size)
{
    if (!path || size < 1)
        return UIEBadArgument;
    path[0] = '\0';
    const QString folder = QFileInfo(settingsPath()).absolutePath();
    const QByteArray name = QFile::encodeName(folder);
    if (!QDir().mkpath(folder) || name.size() >= size)
        return 0;
    std::copy(name.constData(), name.constData() + name.size() + 1, path);
    return 1;
}
