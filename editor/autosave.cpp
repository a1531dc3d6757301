/*
 * Reads and writes the autosave setting, decides from change times when a write is due, and runs
 * the writes. Autosaver's timer calls poll every 250 ms. poll first collects the outcome of a
 * finished write, then starts a new write when the schedule says so. startWrite copies the show on
 * the calling thread and hands the copy to one std::thread, sharing m_running, m_finished, m_ok,
 * m_error and m_clearPending with it under m_stateMutex. A generation counter, raised by saves and
 * by switching off, keeps a failed write of data that no longer matters from being tried again.
 */
#include "editor/autosave.h"

#include "platform/clock.h"
#include "platform/settings.h"

namespace editor {

namespace {

const QString kSection = QStringLiteral("Sichern");
const QString kKey = QStringLiteral("Automatisch sichern");

} // namespace

bool AutosaveEnabled()
{
    return platform::Settings::readBool(kSection, kKey, true);
}

void SetAutosaveEnabled(bool enabled)
{
    platform::Settings::writeBool(kSection, kKey, enabled);
}

// --- the schedule ------------------------------------------------------------

void AutosaveSchedule::changed(uint32_t now)
{
    if (!m_pending) {
        m_pending = true;
        // Only the first change of a run sets m_first, so kLongestMs counts from the oldest
        // unwritten change.
        m_first = now;
    }
    m_last = now;
}

bool AutosaveSchedule::due(uint32_t now) const
{
    // Unsigned subtraction survives the counter wrapping. Example: m_last 4294965000 and now 2704
    // differ by 5000, so the write is due.
    return m_pending && (now - m_last >= kQuietMs || now - m_first >= kLongestMs);
}

void AutosaveSchedule::writeStarted()
{
    m_pending = false;
}

void AutosaveSchedule::writeFailed(uint32_t now)
{
    // If nothing changed during the write, this starts a new run at now, so the retry comes
    // kQuietMs later.
    changed(now);
}

// --- the autosaver -----------------------------------------------------------

Autosaver::Autosaver(show::ShowDocument& show, std::function<QString()> captionName, QObject* parent)
    : QObject(parent), m_show(show), m_captionName(std::move(captionName)), m_slot(show::RecoverySlot::open()),
      m_enabled(AutosaveEnabled())
{
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &Autosaver::poll);
    m_timer.start();
}

Autosaver::~Autosaver()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Autosaver::changed()
{
    if (m_closed || !m_enabled)
        return;
    m_schedule.changed(platform::GetTickCount());
}

void Autosaver::saved()
{
    m_schedule.reset();
    // A write still running for the old show is then not retried if it fails.
    ++m_generation;
    clearData();
}

void Autosaver::closedNormally()
{
    m_closed = true;
    m_timer.stop();
    waitUntilWritten();
    m_schedule.reset();
    if (m_slot)
        m_slot->clear();
}

void Autosaver::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled) {
        m_schedule.reset();
        ++m_generation;
        clearData();
    }
}

void Autosaver::poll()
{
    // collect returns false while a write runs, so only one write runs at a time.
    if (!collect() || m_closed || !m_enabled || !m_slot)
        return;
    if (m_schedule.due(platform::GetTickCount()))
        startWrite();
}

bool Autosaver::busy()
{
    std::lock_guard lock(m_stateMutex);
    return m_running;
}

void Autosaver::writeNow()
{
    waitUntilWritten();
    if (!m_closed && m_enabled && m_slot)
        startWrite();
}

void Autosaver::waitUntilWritten()
{
    if (m_thread.joinable())
        m_thread.join();
    collect();
}

void Autosaver::clearData()
{
    {
        std::lock_guard lock(m_stateMutex);
        if (m_running) {
            // The thread clears the data after its write; clearing it now would let that write
            // bring it back.
            m_clearPending = true;
            return;
        }
    }
    if (m_slot)
        m_slot->clear();
}

bool Autosaver::collect()
{
    bool ok = true;
    QString error;
    {
        std::lock_guard lock(m_stateMutex);
        if (m_running)
            return false;
        if (!m_finished)
            return true;
        m_finished = false;
        ok = m_ok;
        error = m_error;
    }
    // The finished thread is joined so m_thread can take a new one; assigning to a joinable
    // std::thread terminates the program.
    if (m_thread.joinable())
        m_thread.join();
    if (ok) {
        m_failing = false;
    } else if (m_writeGeneration == m_generation) {
        // Tried again a little later, whatever changes meanwhile. Without a
        // text a picture changed while it was written: nothing is wrong.
        m_schedule.writeFailed(platform::GetTickCount());
        if (!m_failing && !error.isEmpty()) {
            m_failing = true;
            emit writeFailed(error);
        }
    }
    return true;
}

void Autosaver::startWrite()
{
    // What the thread needs is taken here, on the window's thread: the
    // show's content and where its pictures are (the pixels of pictures
    // changed in place copied).
    show::ShowSnapshot snapshot(m_show);
    show::SnapshotPictures pictures(snapshot);
    const QString caption = m_captionName ? m_captionName() : QString();
    // Changes made from here on start a new pending run and go into the next write.
    m_schedule.writeStarted();
    m_writeGeneration = m_generation;
    {
        std::lock_guard lock(m_stateMutex);
        m_running = true;
        m_finished = false;
    }
    m_thread = std::thread([this, snapshot = std::move(snapshot), pictures = std::move(pictures), caption]() mutable {
        QString error;
        const bool ok = m_slot->write(snapshot, caption, &error, &pictures);
        // The pictures are let go before anyone hears that the write is
        // done.
        snapshot = show::ShowSnapshot();
        pictures = show::SnapshotPictures();
        std::unique_lock lock(m_stateMutex);
        // This is a loop because clearData can set the flag again while the lock is released.
        while (m_clearPending) {
            m_clearPending = false;
            lock.unlock();
            m_slot->clear();
            lock.lock();
        }
        m_ok = ok;
        m_error = error;
        m_finished = true;
        m_running = false;
    });
}

} // namespace editor
