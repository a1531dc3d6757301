#pragma once
// The preview of a picture file before it is added: read on a thread of
// its own, exactly as adding it would read it, and kept only as a copy no
// larger than the screen; the full-size picture is let go as soon as that
// copy is made. Asking for another file while one is being read makes the
// newest the one that is shown: a result asked for earlier is never
// delivered after it.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace editor {

// The size a picture of size picture takes in a box of bounds, its shape
// kept, never enlarged; empty for an empty picture or box.
QSize FitWithin(QSize picture, QSize bounds);

class FilePreviewLoader : public QObject {
    Q_OBJECT
public:
    // Reads the picture in the file as a copy of at most bounds in size;
    // null when the file is not a picture the program reads. Runs on the
    // loader's thread.
    using Reader = std::function<QImage(const QString& path, QSize bounds)>;
    // The program's reader: the picture exactly as adding it reads it.
    static QImage ReadPreview(const QString& path, QSize bounds);

    // bounds: the largest copy made (the screen's size).
    explicit FilePreviewLoader(QSize bounds, QObject* parent = nullptr);
    FilePreviewLoader(QSize bounds, Reader read, QObject* parent = nullptr);
    // Waits for the file being read, if any; nothing is delivered after.
    ~FilePreviewLoader() override;

    // Reads path in the background; an earlier request not yet delivered
    // is given up. An empty path gives up every request. Asking again for
    // the file last asked for changes nothing.
    void request(const QString& path);
    // The file last asked for ("" after an empty request).
    const QString& requested() const { return m_requested; }
    // Whether the file last asked for has not been delivered yet.
    bool busy() const { return m_busy; }

signals:
    // The file last asked for, read: its copy, or a null image when it is
    // not a picture the program reads.
    void ready(const QString& path, const QImage& preview);

private:
    struct Job {
        QString Path;
        uint64_t Generation;
    };
    void run();
    void deliver(uint64_t generation, const QString& path, const QImage& preview);

    const QSize m_bounds;
    const Reader m_read;
    QString m_requested;
    uint64_t m_generation = 0; // of the newest request, on the window's thread
    bool m_busy = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_pending; // guarded by m_mutex
    uint64_t m_newest = 0;        // guarded by m_mutex
    bool m_stop = false;          // guarded by m_mutex
    std::thread m_worker;
};

} // namespace editor
