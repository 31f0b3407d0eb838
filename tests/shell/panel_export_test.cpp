// Every real panel's picture and readouts: the picture saved as PNG loads back at the window's size, and
// the clipboard holds the panel's title and every readout with its caption and the text it shows.
#include "shell_fixture.h"

#include "ui/benchnumeric.h"
#include "ui/panel_export.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Takes the panel loaded by RealPanelFile and shows its window, so both tests work on a panel that
// is on screen.
class PanelPictureAndReadouts : public RealPanelFile {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns only from that function, so control still
        // comes here after a failed load, with window null.
        RealPanelFile::SetUp();
        if (window)
            window->show();
    }
};

TEST_P(PanelPictureAndReadouts, PictureLoadsBackAtTheWindowsSize)
{
    // The folder and its picture are deleted when this object leaves scope, so the picture is read
    // back inside the test.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("panel.png");
    ASSERT_EQ(SavePanelPicture(panel, path.toLocal8Bit().constData()), 0);
    QImage picture;
    ASSERT_TRUE(picture.load(path, "PNG")) << GetParam();
    // The picture is measured in device pixels: a 400 by 300 window at ratio 2 must give 800 by
    // 600.
    EXPECT_EQ(picture.size(), window->size() * window->devicePixelRatioF()) << GetParam();
}

TEST_P(PanelPictureAndReadouts, ClipboardHoldsEveryReadoutWithItsCaption)
{
    ASSERT_EQ(CopyPanelReadouts(panel), 0);
    const QString copied = QApplication::clipboard()->text();
    const QStringList lines = copied.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], window->windowTitle());
    int readouts = 0;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->property("ctrlId").isValid())
            continue;
        QString shown;
        QString caption = widget->accessibleName();
        if (auto *numeric = qobject_cast<BenchNumeric *>(widget)) {
            // An editable numeric is an input, not a readout; the count at the end also proves
            // that it was left out.
            if (!numeric->isReadOnly())
                continue;
            shown = numeric->text();
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            // Line breaks and runs of spaces become one space, because each readout takes one
            // clipboard line.
            shown = label->text().simplified();
            caption = label->property("indicatorCaption").toString();
        } else {
            continue;
        }
        ++readouts;
        EXPECT_TRUE(lines.contains(caption + ": " + shown)) << GetParam() << ": " << caption.toStdString();
    }
    // Three readouts need exactly four lines, which catches extra lines that the contains checks
    // cannot see.
    EXPECT_EQ(lines.size(), readouts + 1) << "the title and the readouts, nothing else";
}

// Channel 1's readouts come before channel 2's, as the panel shows them, whatever their control numbers.
TEST_P(PanelPictureAndReadouts, ChannelOneReadoutsComeBeforeChannelTwos)
{
    ASSERT_EQ(CopyPanelReadouts(panel), 0);
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    int lastOfChannel1 = -1;
    int firstOfChannel2 = lines.size();
    for (int i = 0; i < lines.size(); i++) {
        if (lines[i].startsWith("Channel 1"))
            lastOfChannel1 = i;
        if (lines[i].startsWith("Channel 2") && i < firstOfChannel2)
            firstOfChannel2 = i;
    }
    EXPECT_LT(lastOfChannel1, firstOfChannel2) << GetParam() << ":\n" << lines.join('\n').toStdString();
}

// Window titles are in sentence case, as every other caption: only the first word is capitalised, apart
// from abbreviations written in capitals (AM, FM/PM, MIA).
TEST_P(PanelPictureAndReadouts, WindowTitleIsInSentenceCase)
{
    const QStringList words = window->windowTitle().split(' ', Qt::SkipEmptyParts);
    ASSERT_FALSE(words.isEmpty());
    for (int i = 1; i < words.size(); i++)
        EXPECT_TRUE(words[i] == words[i].toLower() || words[i] == words[i].toUpper())
            << GetParam() << ": \"" << window->windowTitle().toStdString() << "\"";
    // The analyser's window and its launcher spell its name alike.
    if (std::string(GetParam()) == "analizor.uir") {
        EXPECT_EQ(window->windowTitle(), "Spectrum analyser");
    }
    if (std::string(GetParam()) == "general.uir") {
        EXPECT_EQ(uitest::control(panel, GENERAL_ANALIZOR)->property("text").toString(), "Spectrum analyser");
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelPictureAndReadouts, ::testing::ValuesIn(realPanelFiles),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             return name == "MF_MP" ? std::string("MF_MP") : name;
                         });

}  // namespace
