#include "export/distribute.h"

#include "platform/filecopy.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "show/showfile.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <vector>

namespace exports {

using namespace show;

namespace {

using platform::MsgIcon;

// The files copied into the folder so far, by the name they have there.
class Gathering {
public:
    explicit Gathering(QString folder, QString showFolder)
        : m_folder(std::move(folder)), m_showFolder(std::move(showFolder))
    {
    }

    // Copies the file path names into the folder; returns the name it has
    // there ("" when nothing was copied).
    QString take(const QString& path)
    {
        QString source = platform::toNativeSeparators(path);
        if (QFileInfo(source).isRelative())
            source = m_showFolder + source;
        const QString identity = QFileInfo(source).absoluteFilePath();
        const QString name = platform::ExtractFileName(source);
        QString target = name;
        for (int n = 2;; ++n) {
            const auto it = m_copied.find(target);
            if (it == m_copied.end())
                break;
            if (it->second == identity)
                return target; // this very file is there already
            const QString ext = platform::ExtractFileExt(name);
            target = name.left(name.size() - ext.size()) + QStringLiteral(" (%1)").arg(n) + ext;
        }
        if (platform::CopyFileKeepTime(source, m_folder + target) == platform::CopyOutcome::Failed) {
            platform::MessageBox(QStringLiteral("Konnte Datei %1 nicht kopieren!").arg(name), QStringLiteral("Fehler"),
                                 MsgIcon::Information);
            return QString();
        }
        m_copied.emplace(target, identity);
        return target;
    }

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
    QString m_showFolder;
    std::map<QString, QString> m_copied;
};

// A file name of the show replaced for the writing, and put back after.
struct Renamed {
    char** field;
    QString original;
};

} // namespace

bool DistributeShow(ShowDocument& show, const QString& showFile)
{
    QString folder = platform::ExtractFilePath(platform::toNativeSeparators(showFile));
    if (folder.isEmpty()) {
        platform::MessageBox(QStringLiteral("Bitte geben Sie den Dateinamen mit dem Verzeichnis an, in das die "
                                            "SlideShow kopiert werden soll!"),
                             QStringLiteral("Fehler"), MsgIcon::Error);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        platform::MessageBox(QStringLiteral("Konnte das Verzeichnis nicht erstellen!"), QStringLiteral("Fehler"),
                             MsgIcon::Error);
        return false;
    }
    folder = platform::IncludeTrailingPathDelimiter(folder);
    Gathering gathering(folder, ShowFolder(show.ShowFileName));

    // Every name the show file is to hold differently from memory.
    std::vector<Renamed> renamed;
    const auto gather = [&](char*& field) {
        const QString path = StringText(field);
        const QString name = gathering.take(path);
        if (!name.isEmpty() && name != platform::ExtractFileName(path)) {
            renamed.push_back({&field, path});
            SetString(field, folder + name);
        }
    };
    for (uint32_t i = 0; i < show.Slides.Count(); ++i) {
        TSlideRecord& slide = *show.slide(i);
        if (IsVideoSlide(slide))
            gather(slide.FileName);
        if (slide.SoundFile && slide.SoundFile[0])
            gather(slide.SoundFile);
    }
    const QString music = show.Settings.MusicFile;
    if (!music.isEmpty()) {
        const QString name = gathering.take(music);
        if (!name.isEmpty())
            show.Settings.MusicFile = folder + name;
    }

    const QString ownName = show.ShowFileName;
    const bool saved = SaveFile(show, showFile, true);
    show.ShowFileName = ownName;
    show.Settings.MusicFile = music;
    for (const Renamed& r : renamed)
        SetString(*r.field, r.original);
    // A show file that could not be written has been reported; telling the
    // user that all is in place would be wrong then.
    if (saved)
        platform::MessageBox(QStringLiteral("Alle ben\u00f6tigten Dateien wurden nun in das gew\u00fcnchte Verzeichnis "
                                            "kopiert!"),
                             QStringLiteral("Fertig"), MsgIcon::Information);
    return saved;
}

} // namespace exports
