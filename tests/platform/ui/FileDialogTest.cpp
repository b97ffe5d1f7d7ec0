/*
 * Tests file dialogs with no desktop chooser on screen: parsing of filter strings, open and save
 * runs through DoModal, and the argument lists meant for external choosers. Answer installs a
 * callback that stores the request in mAsked and returns a fixed path, so a test can check both
 * what the dialog asked for and what it made of the reply. The callback and the log sink are set
 * through free functions and outlast a single dialog, which is why TearDown replaces both with
 * empty ones.
 */
#include <fstream>

#include "platform/ui/FileDialog.h"
#include "platform/ui/Log.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

class FileDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        mFolder = mTemp.Dir();
        // Gives the open test a regular file that exists; its content is no real picture.
        std::ofstream(mFolder + "/photo.png") << "png";
    }
    void TearDown() override {
        // The answerer holds a pointer to this fixture, so it has to go before the fixture does.
        ui::SetFileDialogAnswerer({});
        ui::SetLogSink({});
        UiTest::TearDown();
    }
    void Answer(std::optional<std::string> path) {
        // The path is captured by value because the callback runs after Answer has returned.
        ui::SetFileDialogAnswerer([this, path](const ui::FileDialogRequest& request) {
            mAsked = request;
            return path;
        });
    }
    tavlin::test::TempFolder mTemp{"tv_filedialog"};
    std::string mFolder;
    ui::FileDialogRequest mAsked;
};

TEST(FileFilter, SplitsMfcFilterStrings) {
    // Names and pattern lists alternate between the bars, and a semicolon separates the patterns
    // of one list. A name with no pattern list after it yields no filter.
    const auto filters = ui::ParseFileFilter("Pictures (*.png;*.jpg)|*.png;*.jpg|All (*.*)|*.*||");
    ASSERT_EQ(filters.size(), 2U);
    EXPECT_EQ(filters[0].name, "Pictures (*.png;*.jpg)");
    EXPECT_EQ(filters[0].patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
    EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*.*"}));
    EXPECT_TRUE(ui::ParseFileFilter("").empty());
    EXPECT_TRUE(ui::ParseFileFilter("dangling name").empty());
}

TEST_F(FileDialogTest, OpenTakesAnExistingRegularFileOnly) {
    ui::FileDialog open(true, "png", "", ui::OFN_HIDEREADONLY, "Pictures|*.png||");
    open.SetInitialFolder(mFolder);
    Answer(mFolder + "/photo.png");
    ASSERT_EQ(open.DoModal(), ui::IDOK);
    EXPECT_EQ(open.GetPathName(), mFolder + "/photo.png");
    EXPECT_EQ(open.GetFileName(), "photo.png");
    EXPECT_EQ(open.GetFileExt(), "png");
    EXPECT_TRUE(mAsked.open);
    EXPECT_EQ(mAsked.initialFolder, mFolder);
    // A missing file and a folder both count as a cancel. The path is emptied as well, so
    // photo.png from the run before cannot be taken for the new answer.
    for (const std::string& bad : {mFolder + "/missing.png", mFolder}) {
        Answer(bad);
        EXPECT_EQ(open.DoModal(), ui::IDCANCEL) << bad;
        EXPECT_EQ(open.GetPathName(), "");
    }
    Answer(std::nullopt);
    EXPECT_EQ(open.DoModal(), ui::IDCANCEL);
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtension) {
    // The leading dot is dropped on the way to the request, which carries "gif". The extension is
    // added only to a name that has none: movie becomes movie.gif, movie.mp4 stays.
    ui::FileDialog save(false, ".gif", "movie", ui::OFN_OVERWRITEPROMPT);
    Answer(mFolder + "/movie");
    ASSERT_EQ(save.DoModal(), ui::IDOK);
    EXPECT_EQ(save.GetPathName(), mFolder + "/movie.gif");
    EXPECT_FALSE(mAsked.open);
    EXPECT_EQ(mAsked.defaultExt, "gif");
    Answer(mFolder + "/movie.mp4");
    ASSERT_EQ(save.DoModal(), ui::IDOK);
    EXPECT_EQ(save.GetPathName(), mFolder + "/movie.mp4");
}

TEST_F(FileDialogTest, WithoutAnswerOrChooserTheDialogIsCancelledWithALogLine) {
    std::vector<std::string> lines;
    ui::SetLogSink([&](ui::LogLevel, const std::string& text) { lines.push_back(text); });
    // No answerer is set here, so the dialog has nobody to ask and must say so in exactly one log
    // line.
    ui::FileDialog open(true);
    EXPECT_EQ(open.DoModal(), ui::IDCANCEL);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("no file chooser"), std::string::npos);
}

TEST(FileDialogChooser, ArgumentVectorsCarryTheRequest) {
    ui::FileDialogRequest request;
    request.open = false;
    // Each argument is its own vector element, so the spaces in folder and name need no quoting.
    request.initialFolder = "/home/anna/My Movies";
    request.fileName = "a b.gif";
    request.flags = ui::OFN_OVERWRITEPROMPT;
    request.filters = ui::ParseFileFilter("GIF|*.gif||");
    EXPECT_EQ(ui::ChooserArguments("zenity", request),
              (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                        "--filename=/home/anna/My Movies/a b.gif", "--file-filter=GIF | *.gif"}));
    // The same request now opens. The overwrite flag is still set but adds nothing to the list,
    // and kdialog takes the patterns before the name where zenity takes the name first.
    request.open = true;
    EXPECT_EQ(ui::ChooserArguments("kdialog", request),
              (std::vector<std::string>{"kdialog", "--getopenfilename", "/home/anna/My Movies/a b.gif", "*.gif|GIF"}));
}

}  // namespace
