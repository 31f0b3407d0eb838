// Every panel file in panels/ against the program: it is a Qt Designer file with its custom classes
// declared, its window has a title and each control a caption, control numbers are unique and equal
// the constants of the headers (every constant of the panel's prefix has its control), every named
// callback is exported by the program, and the run-time loads the panel.
#include "shell_fixture.h"
#include "uitest.h"
#include "ui/userint.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <QXmlStreamReader>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Integer constants of the program's headers, by name.
std::map<std::string, int> headerConstants()
{
    std::map<std::string, int> constants;
    // Only a plain decimal value directly followed by a semicolon matches, so a constant written
    // as 0x10 or as a sum is not collected, and a control of that name is then not compared with
    // any number.
    const QRegularExpression constant(R"(constexpr\s+int\s+([A-Z][A-Z0-9_]*)\s*=\s*(-?\d+)\s*;)");
    // The iterator does not descend into subfolders, so only headers directly in this folder
    // count.
    for (const auto &entry : fs::directory_iterator(BENCH_SOURCES)) {
        if (entry.path().extension() != ".h")
            continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        for (auto matches = constant.globalMatch(QString::fromStdString(text.str())); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            // A name defined in two headers keeps the value read last, and the order in which the
            // folder is walked is unspecified.
            constants[match.captured(1).toStdString()] = match.captured(2).toInt();
        }
    }
    return constants;
}

// Only string, number, bool and double values are kept, as text; a property of another kind, such
// as a rectangle, has no entry in the map.
struct WidgetEntry {
    std::string className, name;
    std::map<std::string, std::string> properties;  // property name -> its value's text
};

// The widgets stand in document order, a parent before its children. A non-empty error means that
// reading stopped early and the rest holds only what came before it.
struct PanelFile {
    std::string version;
    std::vector<WidgetEntry> widgets;  // the root first
    std::map<std::string, std::pair<std::string, std::string>> customClasses;  // class -> extends, header
    std::string error;
};

// Reads the file in one pass, with a stack of the widgets still open so that each property goes to
// the innermost one. Failures are reported through the error field, which the caller must check
// before using the widgets.
PanelFile readPanelFile(const std::string &path)
{
    PanelFile panel;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        panel.error = "cannot open";
        return panel;
    }
    QXmlStreamReader xml(&file);
    // Indices rather than pointers, since the widget vector may reallocate when a child is added
    // while its parent is still open.
    std::vector<size_t> open;  // widgets being read, by index
    std::string property, customClass;
    // Counts the elements open at this point: with ui at 1, the root widget is at 2 and its own
    // properties are at 3.
    int depth = 0;
    std::vector<int> widgetDepths;
    std::string element;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            element = xml.name().toString().toStdString();
            const auto attribute = [&](const char *name) { return xml.attributes().value(name).toString().toStdString(); };
            if (element == "ui") {
                panel.version = attribute("version");
            } else if (element == "widget") {
                panel.widgets.push_back({attribute("class"), attribute("name"), {}});
                open.push_back(panel.widgets.size() - 1);
                widgetDepths.push_back(depth);
            } else if (element == "property" && !open.empty() && depth == widgetDepths.back() + 1) {
                property = attribute("name");
            } else if (element == "customwidget") {
                // Forgets the previous entry's class, so that an extends or header read before any
                // class name is not credited to it.
                customClass.clear();
            } else if (!property.empty() && !open.empty() && (element == "string" || element == "number" ||
                                                              element == "bool" || element == "double")) {
                panel.widgets[open.back()].properties[property] = xml.readElementText().toStdString();
                // readElementText has already consumed the closing tag, so the end-element branch
                // will not see it; without this step every later depth would be one too high.
                --depth;
            } else if (element == "class" || element == "extends" || element == "header") {
                const std::string text = xml.readElementText().toStdString();
                --depth;
                // The class name has to come first in its entry, because extends and header are
                // stored under it.
                if (element == "class")
                    customClass = text;
                else if (element == "extends")
                    panel.customClasses[customClass].first = text;
                else
                    panel.customClasses[customClass].second = text;
            }
        } else if (xml.isEndElement()) {
            const std::string ending = xml.name().toString().toStdString();
            if (ending == "widget") {
                open.pop_back();
                widgetDepths.pop_back();
            } else if (ending == "property") {
                // From here until the next accepted property, loose string or number elements,
                // such as those of a skipped layout property, are ignored.
                property.clear();
            }
            --depth;
        }
    }
    // A parse error also makes atEnd() true, so malformed XML leaves the loop and is picked up
    // here.
    if (xml.hasError())
        panel.error = xml.errorString().toStdString();
    return panel;
}

// Widget classes that Qt Designer does not know itself; a panel using one has to declare it as
// extending QWidget, with a header.
const std::set<std::string> runtimeClasses = {"BenchGraph", "BenchTimer"};

class PanelFileCheck : public ::testing::TestWithParam<std::string> {};

TEST_P(PanelFileCheck, MatchesTheProgram)
{
    const std::string file = GetParam();
    const PanelFile panel = readPanelFile(std::string(PROJECT_PANELS) + "/" + file);
    ASSERT_TRUE(panel.error.empty()) << file << ": " << panel.error;
    EXPECT_EQ(panel.version, "4.0");
    ASSERT_FALSE(panel.widgets.empty());
    const WidgetEntry &root = panel.widgets.front();
    EXPECT_EQ(root.className, "QWidget");
    EXPECT_FALSE(root.properties.count("windowTitle") == 0 || root.properties.at("windowTitle").empty())
        << file << ": the panel window has no title";

    const std::map<std::string, int> constants = headerConstants();
    // The underscore belongs to the prefix, so a root named MA does not claim constants that start
    // with MAIN.
    const std::string prefix = root.name + "_";
    std::map<std::string, int> expected;
    for (const auto &[name, value] : constants)
        if (name.rfind(prefix, 0) == 0)
            expected[name] = value;
    // Skipping leaves the test here, so the control checks and the load below do not run for such
    // a panel.
    if (expected.empty())
        GTEST_SKIP() << file << ": no header defines constants " << prefix << "* yet";

    std::set<int> numbers;
    std::set<std::string> present;
    // Starts at 1 because the root, checked above, is the window and not a control.
    for (size_t i = 1; i < panel.widgets.size(); ++i) {
        const WidgetEntry &widget = panel.widgets[i];
        if (runtimeClasses.count(widget.className)) {
            const auto declared = panel.customClasses.find(widget.className);
            EXPECT_TRUE(declared != panel.customClasses.end() && declared->second.first == "QWidget" &&
                        !declared->second.second.empty())
                << file << ": " << widget.className << " is not declared in <customwidgets>";
        }
        const auto id = widget.properties.find("ctrlId");
        const auto callback = widget.properties.find("callback");
        if (id == widget.properties.end()) {
            EXPECT_EQ(callback, widget.properties.end()) << widget.name << " has a callback but no ctrlId";
            continue;
        }
        // Text that does not start with a number makes stoi throw, which ends this case as a
        // failure.
        const int number = std::stoi(id->second);
        EXPECT_TRUE(numbers.insert(number).second) << file << ": " << widget.name << " repeats number " << number;
        EXPECT_FALSE(widget.properties.count("accessibleName") == 0 || widget.properties.at("accessibleName").empty())
            << file << ": " << widget.name << " has no caption (accessibleName)";
        // A control whose name matches no constant is accepted. Only controls with a ctrlId reach
        // this point, so a widget that has the right name but no number is still reported as
        // missing below.
        if (const auto constant = constants.find(widget.name); constant != constants.end()) {
            EXPECT_EQ(number, constant->second) << file << ": " << widget.name;
            present.insert(widget.name);
        }
        if (callback != widget.properties.end()) {
            // Looks up the exact symbol name among those the running program exports; the
            // function's signature is not checked.
            EXPECT_NE(dlsym(RTLD_DEFAULT, callback->second.c_str()), nullptr)
                << file << ": " << widget.name << " names " << callback->second << ", which the program lacks";
        }
    }
    for (const auto &[name, value] : expected)
        EXPECT_TRUE(present.count(name)) << file << ": no control " << name << " (number " << value << ")";

    InitUIRunTimeEx(nullptr, nullptr, nullptr);
    // The panel is loaded by its bare file name, so the folder has to be set first.
    uitest::setPanelFolder(PROJECT_PANELS);
    // EXPECT rather than ASSERT, so that the panels are discarded even when loading fails.
    EXPECT_GT(LoadPanel(0, file.c_str(), 1), 0) << file;
    uitest::discardPanels();
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelFileCheck, ::testing::ValuesIn(panelFiles()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             // GoogleTest accepts only letters, digits and underscores in a case
                             // name, so general.uir becomes general_uir. Two files that differ
                             // only in such characters would get the same name, which it rejects.
                             std::string name = info.param;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
