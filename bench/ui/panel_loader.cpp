// LoadPanel: reads a Qt Designer panel file with QUiLoader, makes the run-time's own graph, timer and
// numeric widgets, and binds each control's number and callback (found by name among the program's
// exported functions). Any fault gives a negative handle and one line on stderr.
#include "accessible_controls.h"
#include "benchgraph.h"
#include "benchgroupbox.h"
#include "benchlabel.h"
#include "benchnumeric.h"
#include "benchring.h"
#include "benchspectrogram.h"
#include "benchtimer.h"
#include "panel_file_menu.h"
#include "panel_files.h"
#include "panel_help.h"
#include "panel_keys.h"
#include "panel_registry.h"
#include "panel_settings.h"
#include "panel_windows.h"
#include "run_state.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QUiLoader>
#include <QVariant>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

class PanelUiLoader : public QUiLoader {
public:
    using QUiLoader::QUiLoader;

    QWidget *createWidget(const QString &className, QWidget *parent, const QString &name) override
    {
        QWidget *widget = nullptr;
        if (className == "BenchGraph")
            widget = new BenchGraph(parent);
        else if (className == "BenchTimer")
            widget = new BenchTimer(parent);
        else if (className == "BenchSpectrogram")
            widget = new BenchSpectrogram(parent);
        else if (className == "QDoubleSpinBox")
            widget = new BenchNumeric(parent);
        else if (className == "QComboBox")
            widget = new BenchRing(parent);
        else if (className == "QLabel")
            widget = new BenchLabel(parent);
        else if (className == "QGroupBox")
            widget = new BenchGroupBox(parent);
        else
            return QUiLoader::createWidget(className, parent, name);
        widget->setObjectName(name);
        return widget;
    }

    // The form reader makes a layout before it knows where the layout goes, and gives up on some (a second
    // layout in a widget whose first one cannot take it) without deleting them; so every layout made is
    // remembered, and those no widget or layout took are deleted once the file is read.
    QLayout *createLayout(const QString &className, QObject *parent, const QString &name) override
    {
        QLayout *layout = QUiLoader::createLayout(className, parent, name);
        if (layout)
            madeLayouts.append(layout);
        return layout;
    }

    QWidget *loadPanel(QIODevice *file)
    {
        madeLayouts.clear();
        QWidget *window = load(file);
        for (const QPointer<QLayout> &layout : qAsConst(madeLayouts))
            if (layout && !layout->parent())
                delete layout.data();
        madeLayouts.clear();
        return window;
    }

private:
    QList<QPointer<QLayout>> madeLayouts;
};

// One loader for every panel. QUiLoader's constructor loads every Qt Designer plugin under the library
// paths' designer/ folders (tens of megabytes, a third of the start-up), so the paths are empty while it
// runs: the run-time's own classes are made in createWidget and loading never depends on plugins.
PanelUiLoader &panelLoader()
{
    static PanelUiLoader *const loader = [] {
        const QStringList libraryPaths = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        auto *made = new PanelUiLoader(QCoreApplication::instance());
        QCoreApplication::setLibraryPaths(libraryPaths);
        return made;
    }();
    return *loader;
}

// The form reader recurses once per element level, so a file nested without bound would overflow the
// stack: deeper files are refused before it reads them.
constexpr int maximumNesting = 256;

// A form layout makes the rows up to an item's one at a time, moving every row after it each time, and a
// grid layout sizes its tables by its furthest cell: an item far out would take minutes or all the memory,
// so every item must lie within this many rows and columns.
constexpr int maximumLayoutCells = 256;

// Why an <item>'s cell, read as the form reader reads it (an attribute that is no number counts as its
// default), lies outside the bound; empty when it lies within.
std::string layoutCellFault(const QXmlStreamAttributes &attributes)
{
    const auto read = [&attributes](const char *name, int otherwise) {
        bool valid = false;
        const int value = attributes.value(QLatin1String(name)).toInt(&valid);
        return valid ? value : otherwise;
    };
    const int row = read("row", 0), column = read("column", 0);
    const int rowSpan = read("rowspan", 1), columnSpan = read("colspan", 1);
    const auto within = [](int start, int span) {
        return start >= 0 && span >= 1 && start < maximumLayoutCells && span <= maximumLayoutCells - start;
    };
    if (within(row, rowSpan) && within(column, columnSpan))
        return {};
    return "a layout item (row " + std::to_string(row) + ", column " + std::to_string(column) + ", rowspan " +
           std::to_string(rowSpan) + ", colspan " + std::to_string(columnSpan) + ") lies outside the " +
           std::to_string(maximumLayoutCells) + " rows and columns a layout may have";
}

// What in the file's structure the form reader cannot be trusted with, or nothing; the file is rewound.
std::string structuralFault(QIODevice &file)
{
    QXmlStreamReader reader(&file);
    std::string fault;
    int depth = 0;
    while (!reader.atEnd() && fault.empty()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > maximumNesting)
                fault = "it nests elements deeper than " + std::to_string(maximumNesting) + " levels";
            else if (reader.name() == QLatin1String("item"))
                fault = layoutCellFault(reader.attributes());
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    file.seek(0);
    return fault;
}

// The form builder's warnings while a file is read (uncategorised ones) become the reason on our one
// line, not lines of their own; the platform's categorised logging goes on to the usual handler.
QStringList *capturedWarnings = nullptr;
QtMessageHandler usualHandler = nullptr;

void captureWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool formBuilder = !context.category || std::strcmp(context.category, "default") == 0;
    if (capturedWarnings && formBuilder && type != QtDebugMsg && type != QtInfoMsg)
        capturedWarnings->append(message);
    else if (usualHandler)
        usualHandler(type, context, message);
}

class WarningCapture {
public:
    explicit WarningCapture(QStringList &into)
    {
        capturedWarnings = &into;
        usualHandler = qInstallMessageHandler(captureWarning);
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(usualHandler);
        capturedWarnings = nullptr;
        usualHandler = nullptr;
    }
};

// Controls that produce events, and so may name a callback.
bool hasEvents(QWidget *widget)
{
    return qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget) ||
           qobject_cast<BenchNumeric *>(widget) || qobject_cast<BenchTimer *>(widget) ||
           qobject_cast<BenchGraph *>(widget);
}

// Enter on a focused button presses it, as Space does (Qt's buttons take Enter only in dialogs).
class EnterPresses : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

void connectEvents(int handle, int control, QWidget *widget)
{
    const auto commit = [handle, control] { runCallback(handle, control, EVENT_COMMIT); };
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        static EnterPresses *const enterPresses = new EnterPresses;  // lives as long as the panels
        button->installEventFilter(enterPresses);
        QObject::connect(button, &QAbstractButton::clicked, button, commit);
    } else if (auto *ring = qobject_cast<QComboBox *>(widget)) {
        QObject::connect(ring, QOverload<int>::of(&QComboBox::currentIndexChanged), ring, commit);
        if (auto *benchRing = qobject_cast<BenchRing *>(ring))
            QObject::connect(benchRing, &BenchRing::opening, benchRing,
                             [handle, control] { runCallback(handle, control, EVENT_LIST_OPENING); });
    } else if (auto *numeric = qobject_cast<BenchNumeric *>(widget)) {
        numeric->setKeyboardTracking(false);  // whatever the file says: keystrokes alone never commit
        QObject::connect(numeric, &BenchNumeric::committed, numeric, commit);
    } else if (auto *graph = qobject_cast<BenchGraph *>(widget)) {
        QObject::connect(graph, &BenchGraph::cursorMoved, graph, commit);
    } else if (auto *timer = qobject_cast<BenchTimer *>(widget)) {
        timer->bind(handle, control);
    }
}

struct LoadFailure {
    int code;
    std::string reason;
};

// Checks every control of a freshly read panel and fills its table; a failure names the control.
bool collectControls(QWidget *window, Panel &panel, LoadFailure &failure)
{
    std::set<int> numbers;
    const QString closeName = window->property("closeControl").toString();
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        const QVariant number = widget->property("ctrlId");
        const QString callbackName = widget->property("callback").toString();
        if (!number.isValid()) {
            if (!callbackName.isEmpty()) {
                failure = {UIEBadPanelFile, "control " + name.toStdString() + " has a callback but no ctrlId"};
                return false;
            }
            continue;
        }
        bool valid = false;
        const int control = number.toInt(&valid);
        if (!valid || control <= 0 || !numbers.insert(control).second) {
            failure = {UIEBadPanelFile, "control " + name.toStdString() + " has a missing or repeated ctrlId"};
            return false;
        }
        CtrlCallbackPtr callback = nullptr;
        if (!callbackName.isEmpty()) {
            if (!hasEvents(widget)) {
                failure = {UIEBadPanelFile, "control " + name.toStdString() + " names a callback but has no events"};
                return false;
            }
            callback = findCallback(callbackName);
            if (!callback) {
                failure = {UIECallbackNotFound, "control " + name.toStdString() + " names callback " +
                                                    callbackName.toStdString() + ", which the program does not have"};
                return false;
            }
        }
        QString problem;
        if (auto *graph = qobject_cast<BenchGraph *>(widget); graph && !graph->configure(problem)) {
            failure = {UIEBadPanelFile, "graph " + name.toStdString() + ": " + problem.toStdString()};
            return false;
        }
        if (auto *timer = qobject_cast<BenchTimer *>(widget); timer && !timer->bind(0, control)) {
            failure = {UIEBadPanelFile, "timer " + name.toStdString() + " needs a positive interval (ms)"};
            return false;
        }
        panel.controls[control] = PanelControl{widget, callback};
        if (closeName.isEmpty() ? name.endsWith("_ON_OFF") : name == closeName)
            panel.closeControl = control;
    }
    if (!closeName.isEmpty() && panel.closeControl == 0) {
        failure = {UIEBadPanelFile, "closeControl " + closeName.toStdString() + " is not a numbered control"};
        return false;
    }
    return true;
}

int loadFailed(const std::string &fileName, const LoadFailure &failure)
{
    std::fprintf(stderr, "bench: cannot load panel file %s: %s\n", fileName.c_str(), failure.reason.c_str());
    return failure.code;
}

std::string searchedFolders()
{
    std::string list;
    for (const std::string &folder : panelFolders())
        list += (list.empty() ? "" : ", ") + folder;
    return list;
}

}  // namespace

int LoadPanel(int, const char *fileName, int panelId)
{
    const std::string name = fileName ? fileName : "";
    if (!runtimeStarted())
        return loadFailed(name, {UIENotStarted, "the user interface is not started"});
    if (panelId != 1)
        return loadFailed(name, {UIEPanelNotFound, "it holds panel 1 only"});
    const std::string path = findPanelFile(name);
    if (path.empty())
        return loadFailed(name, {UIEPanelNotFound, "no such file in " + searchedFolders()});
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return loadFailed(name, {UIEPanelNotFound, "cannot read " + path});

    if (const std::string fault = structuralFault(file); !fault.empty())
        return loadFailed(name, {UIEBadPanelFile, fault});

    PanelUiLoader &loader = panelLoader();
    installControlAccessibility();  // before any control is made: Qt keeps the first interface it makes
    QStringList warnings;
    std::unique_ptr<QWidget> window;
    {
        const WarningCapture capture(warnings);
        window.reset(loader.loadPanel(&file));
    }
    if (!window) {
        QString reason = loader.errorString();
        if (reason.isEmpty() && !warnings.isEmpty())
            reason = warnings.first();
        if (reason.isEmpty())
            return loadFailed(name, {UIEPanelNotFound, "it holds no panel"});
        return loadFailed(name, {UIEBadPanelFile, "not a panel file (" + reason.simplified().toStdString() + ")"});
    }
    // Qt warns, and goes on, when a widget class is unknown or a property does not fit its widget: the
    // panel would lack a control or a setting, so it is refused.
    if (!warnings.isEmpty())
        return loadFailed(name, {UIEBadPanelFile, warnings.first().simplified().toStdString()});

    auto panel = std::make_unique<Panel>();
    LoadFailure failure;
    if (!collectControls(window.get(), *panel, failure))
        return loadFailed(name, failure);
    if (window->windowTitle().isEmpty())
        window->setWindowTitle(window->objectName());
    nameControls(window.get(), panel->controls);
    if (std::string problem; !addFileMenu(window.get(), problem))
        return loadFailed(name, {UIECallbackNotFound, problem});
    if (std::string problem; !addControlKeys(window.get(), problem))
        return loadFailed(name, {UIEBadPanelFile, problem});
    watchCloseBox(window.get());
    QWidget *panelWindow = window.get();
    panel->window = std::move(window);
    panel->fileName = name;
    const int handle = registerPanel(std::move(panel));
    for (const auto &[control, entry] : findPanel(handle)->controls)
        connectEvents(handle, control, entry.widget);
    settingsPanelLoaded(*findPanel(handle));
    addHelpMenu(panelWindow);
    panelWindow->hide();
    return handle;
}
