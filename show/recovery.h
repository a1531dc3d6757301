#pragma once
// The editor's recovery data: what an editor that ends without closing
// normally (a crash, a power cut, a kill) leaves behind, so that the next
// start can bring its show back.
//
// Every running editor has a folder of its own in $XDG_STATE_HOME/lumivox
// (~/.local/state/lumivox by default) and holds an exclusive lock on a file
// in it for as long as it runs: two editors at once each keep their own
// data, and a folder whose lock can be taken belongs to an editor that has
// ended.
//
// The data holds the show's settings and every slide's fields as the show
// file stores them, but no picture bytes: each picture is a reference to
// the file its bytes are in (the opened show file, or a file of the
// picture store), offset, length and format. The referenced files get a
// second name inside the recovery folder, so they outlive the show file
// being replaced by a save and the picture store clearing away a dead
// program's files; where a file cannot have a second name there (another
// file system), a file of the store is copied and a show file is referred
// to where it is. Each reference keeps the file's inode, size and time of
// change: a file that is gone or changed gives no picture rather than a
// wrong one.
//
// A write is atomic: a kill at any moment leaves the previous data or the
// new, never a part. Nothing is ever written into the show's own folder.

#include "raster/dibrecord.h"
#include "show/picturestore.h"
#include "show/slide.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace show {

class ShowSnapshot;
class StoredPicture;

// Where the recovery folders are: $XDG_STATE_HOME/lumivox, or
// ~/.local/state/lumivox.
QString RecoveryBaseFolder();

// Where each picture of a snapshot is when the snapshot is taken: the file
// its bytes are in, or, for a picture changed in place that has no bytes
// yet, a copy of its pixels. Taken on the thread that changes the show,
// right after the snapshot, so that a write on another thread records the
// show as the snapshot has it while the show goes on changing.
class SnapshotPictures {
public:
    SnapshotPictures() = default;
    explicit SnapshotPictures(const ShowSnapshot& snapshot);
    ~SnapshotPictures();
    SnapshotPictures(SnapshotPictures&& other) noexcept;
    SnapshotPictures& operator=(SnapshotPictures&& other) noexcept;
    SnapshotPictures(const SnapshotPictures&) = delete;
    SnapshotPictures& operator=(const SnapshotPictures&) = delete;

private:
    friend class RecoverySlot;
    struct Entry {
        StoredPicture* Picture = nullptr; // a reference
        uint64_t Identity = 0;
        bool HasSource = false;
        PictureSource Source;
        raster::TDibRecord Pixels{}; // owned
    };
    static Entry capture(StoredPicture* picture);
    Entry* find(StoredPicture* picture);
    void release();
    std::vector<Entry> m_entries;
};

// This editor's own recovery folder, locked for as long as the object
// lives. Without data in it (cleared, or never written) the folder goes
// with the object; with data it stays, for the next start to find.
class RecoverySlot {
public:
    // Null when the folder cannot be made or locked.
    static std::unique_ptr<RecoverySlot> open();
    ~RecoverySlot();
    RecoverySlot(const RecoverySlot&) = delete;
    RecoverySlot& operator=(const RecoverySlot&) = delete;

    // Writes snapshot as the recovery data (atomic); any thread, one write
    // at a time. captionName is the show's name as the caption shows it.
    // The pictures are as pictures says (see SnapshotPictures; without it,
    // as they are when the write starts). Pictures without encoded bytes
    // are written losslessly to the picture store's folder first. false on
    // failure, the previous data staying: with a German text, or with an
    // empty one when a picture was changed after the snapshot was taken
    // and its file went with the change (the next write takes it).
    bool write(const ShowSnapshot& snapshot, const QString& captionName, QString* error = nullptr,
               SnapshotPictures* pictures = nullptr);
    // No unsaved changes any more (saved, or closed normally): the data
    // goes.
    void clear();

    const QString& folder() const { return m_folder; }
    // Whether there is data in the folder.
    bool hasData() const;

private:
    struct Link;
    RecoverySlot(QString folder, int lockFd, int dirFd);
    QString m_folder;
    int m_lockFd;
    int m_dirFd;
    mutable std::mutex m_mutex;
    bool m_hasData = false;
    // The second names and copies in the folder, by their names.
    std::vector<std::unique_ptr<Link>> m_links;
};

struct RecoveryCandidate {
    QString folder;
    QString showName;     // as the caption showed it
    QString showFileName; // "" for an untitled show
    QDateTime savedAt;
};

// Recovery data of editors that ended without closing normally, newest
// first. Also removes the folders of ended editors that left no data, and
// data set aside more than 7 days before now.
std::vector<RecoveryCandidate> FindRecoveries(const QDateTime& now = QDateTime::currentDateTimeUtc());

// "Lumivox wurde nicht ordnungsgemäß beendet. Soll die SlideShow NAME
// (gesichert um HH:MM) wiederhergestellt werden?", NAME the show's name,
// HH:MM the local time of the autosave.
QString RecoveryQuestion(const RecoveryCandidate& c);

// Fills show (replacing its content) with the autosaved show; its file
// name becomes the show's own file name. The pictures' files become the
// picture store's (they stay in the recovery folder too, until
// DiscardRecovery). false and a German error when the data cannot be read
// (the show untouched). missing: a German text naming the pictures that
// could not be brought back (their slides keep their fields), "" if none.
bool LoadRecovery(const RecoveryCandidate& c, ShowDocument& show, QString* error, QString* missing);
// Removes the data, after a successful load (and once the editor has
// written the loaded show as its own recovery data).
void DiscardRecovery(const RecoveryCandidate& c);
// "Nein": the data is set aside, kept 7 days, then removed by a later
// FindRecoveries.
void SetRecoveryAside(const RecoveryCandidate& c, const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace show
