// Where file dialogs start and what they remember: the caller's folder when
// it is one, else the folder last chosen for the same kind of file, else
// the user's own folder; and German dialogs and file lists whatever the
// system's language.

#include "platform/filedialog.h"
#include "platform/language.h"
#include "platform/userfolders.h"
#include "tests/userhome.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

using platform::FileKind;

namespace {

QString startOf(const QString& folder, FileKind kind)
{
    platform::FileDialogScript script;
    platform::FileDialogOptions options;
    options.folder = folder;
    options.fileKind = kind;
    platform::GetOpenFileName(nullptr, options);
    return script.shown().at(0).startFolder;
}

template <typename Done> bool waitFor(Done done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(FileDialogs, StartInTheCallersFolderElseTheKindsLastElseTheUsers)
{
    testutil::PrivateHome home;
    QTemporaryDir root;
    const QString base = QDir(root.path()).canonicalPath() + QChar('/');
    QDir(base).mkpath("shows");
    QDir(base).mkpath("lieder");

    // A new user: pictures in the pictures folder, the rest at home; a
    // caller's folder that is not there (a show written on Windows) is no
    // place to start.
    EXPECT_EQ(startOf(QString(), FileKind::Pictures), home.pictures());
    EXPECT_EQ(startOf(QString(), FileKind::Shows), home.path());
    EXPECT_EQ(startOf(QStringLiteral("C:\\Bilder\\"), FileKind::Sounds), home.path());
    EXPECT_EQ(startOf(base + "lieder", FileKind::Sounds), base + "lieder/");

    // A file chosen is remembered for its kind only; Cancel remembers
    // nothing; Other never remembers.
    {
        platform::FileDialogScript script;
        script.choose(base + "shows/reise.sli");
        script.cancel();
        script.choose(base + "lieder/x.txt");
        platform::FileDialogOptions options;
        options.fileKind = FileKind::Shows;
        platform::GetSaveFileName(nullptr, options);
        options.fileKind = FileKind::Sounds;
        platform::GetOpenFileName(nullptr, options);
        options.fileKind = FileKind::Other;
        platform::GetOpenFileName(nullptr, options);
    }
    EXPECT_EQ(startOf(QString(), FileKind::Shows), base + "shows/");
    EXPECT_EQ(startOf(QString(), FileKind::Sounds), home.path());
    EXPECT_EQ(startOf(QString(), FileKind::Other), home.path());
    EXPECT_EQ(startOf(base + "lieder/", FileKind::Shows), base + "lieder/");

    // A remembered folder that is gone gives way to the user's.
    ASSERT_TRUE(QDir(base + "shows").removeRecursively());
    EXPECT_EQ(startOf(QString(), FileKind::Shows), home.path());
    // Without a pictures folder, pictures start at home.
    QDir(home.pictures()).removeRecursively();
    EXPECT_EQ(startOf(QString(), FileKind::Pictures), home.path());
}

// The real dialog, as the programs show it, with the system speaking C.
TEST(GermanLanguage, TheFileDialogAndItsFileListSpeakGerman)
{
    const QLocale before;
    const std::string numbersBefore = std::setlocale(LC_NUMERIC, nullptr);
    QTemporaryDir root;
    const QString base = QDir(root.path()).canonicalPath() + QChar('/');
    QFile photo(base + "foto.jpg");
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write(QByteArray(3000, 'x'));
    ASSERT_TRUE(photo.flush());
    ASSERT_TRUE(photo.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    photo.close();

    QStringList buttons;
    QString startedIn, type, date, size, sizeHeader;
    {
        const platform::GermanLanguage german;
        EXPECT_TRUE(german.translated());
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "no file dialog shown";
                if (modal)
                    modal->close();
                return;
            }
            startedIn = dialog->directory().absolutePath();
            for (const QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
                buttons << b->text();
            // The detail view's rows, once the folder has been read.
            const QAbstractItemModel* model = dialog->findChild<QTreeView*>("treeView")->model();
            const QModelIndex folder = dialog->findChild<QTreeView*>("treeView")->rootIndex();
            waitFor([&] {
                return model->rowCount(folder) == 1 && !model->index(0, 3, folder).data().toString().isEmpty() &&
                       !model->index(0, 2, folder).data().toString().isEmpty();
            });
            size = model->index(0, 1, folder).data().toString();
            type = model->index(0, 2, folder).data().toString();
            date = model->index(0, 3, folder).data().toString();
            sizeHeader = model->headerData(1, Qt::Horizontal).toString();
            dialog->reject();
        });
        platform::FileDialogOptions options;
        options.folder = base;
        options.filter = QStringLiteral("Bilder|*.jpg");
        EXPECT_EQ(platform::GetOpenFileName(nullptr, options), "");
        // Numbers formatted by the C library keep their point.
        char number[16];
        std::snprintf(number, sizeof number, "%.1f", 2.5);
        EXPECT_STREQ(number, "2.5");
    }
    EXPECT_EQ(startedIn + QChar('/'), base);
    EXPECT_TRUE(buttons.contains("Abbrechen")) << buttons.join(", ").toStdString();
    EXPECT_EQ(type, "JPEG-Bild");
    EXPECT_TRUE(date.startsWith("05.03.")) << date.toStdString();
    EXPECT_EQ(size, QString::fromUtf8("2,9 kB"));
    EXPECT_EQ(sizeHeader, QString::fromUtf8("Gr\u00f6\u00dfe"));
    // Afterwards everything is as it was.
    EXPECT_EQ(QLocale(), before);
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), numbersBefore);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}
