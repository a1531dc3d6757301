/*
 * Checks where data entries are found: beside the program's folder first, then in share/lumivox
 * beside its bin folder, and otherwise the program's folder. It also checks that the sound-font
 * list keeps its order while dropping comments, blank lines, missing files and folders.
 */
#include "platform/datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders, then an empty file; a failed ASSERT here ends only this helper, not
// the test.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

// The build tree keeps the data beside the program, an installed program in
// share/lumivox beside its bin folder; the program's own folder wins.
TEST(DataFolder, BesideTheProgramFirstThenShareLumivox)
{
    QTemporaryDir root;
    const QString bin = root.filePath("usr/bin/");
    const QString share = root.filePath("usr/share/lumivox/");
    QDir().mkpath(bin);
    touch(share + "template/Klassisch/index.htm");
    touch(share + "soundfonts.list");
    touch(bin + "soundfonts.list");

    struct Case {
        const char* entry;
        QString folder;
    };
    const Case cases[] = {
        {"template", share},         // only installed
        {"soundfonts.list", bin},    // both: beside the program wins
        {"icons", bin},              // nowhere: the program's folder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::DataFolder(c.entry, bin), c.folder) << c.entry;
        // DataFile is given the bin folder without its trailing slash and still answers the folder
        // plus the entry name.
        EXPECT_EQ(platform::DataFile(c.entry, root.filePath("usr/bin")), c.folder + c.entry) << c.entry;
    }
}

TEST(DataFolder, SoundFontListKeepsOrderAndSkipsWhatIsMissing)
{
    QTemporaryDir dir;
    touch(dir.filePath("fonts/eigen.sf2"));
    touch(dir.filePath("abs.sf2"));
    QFile list(dir.filePath("soundfonts.list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Relative lines resolve against the list's folder and text after # is dropped; "fonts" names
    // a folder, so it is left out although it exists.
    list.write(QByteArray("# Kommentar\n\n  fehlt.sf2\n") + QFile::encodeName(dir.filePath("abs.sf2")) +
               "  # absolut\nfonts/eigen.sf2\nfonts\n");
    list.close();
    EXPECT_EQ(platform::ReadSoundFontList(list.fileName()),
              QStringList({dir.filePath("abs.sf2"), dir.filePath("fonts/eigen.sf2")}));
    EXPECT_TRUE(platform::ReadSoundFontList(dir.filePath("keine.list")).isEmpty());
}
