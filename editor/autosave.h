#pragma once
// Autosaving the editor's show as recovery data, so that a crash, a power
// cut or a killed editor loses at most the last few seconds of work.
//
// While there are unsaved changes the show is written 5 s after the last
// change, and at least every 30 s while changes go on. The show is copied
// on the window's thread (a snapshot of its content, its pictures by
// reference, and copies of the pixels of pictures changed in place since
// the last write); everything slower runs on a thread of its own, one
// write at a time. A change during a write is written by the next one.

#include "show/recovery.h"
#include "show/showsnapshot.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace editor {

// The setting "Automatisch sichern" (section "Sichern"), on by default.
bool AutosaveEnabled();
void SetAutosaveEnabled(bool enabled);

// When to write, from the times (milliseconds of platform::GetTickCount)
// of changes and writes. The tick counter wraps: times are compared by
// unsigned difference.
class AutosaveSchedule {
public:
    static constexpr uint32_t kQuietMs = 5000;   // after the last change
    static constexpr uint32_t kLongestMs = 30000; // after the first change not written

    void changed(uint32_t now);
    // Whether a write is due at now.
    bool due(uint32_t now) const;
    // A write took what was changed up to now: later changes wait for the
    // next one.
    void writeStarted();
    // The write did not get through: it is tried again kQuietMs later.
    void writeFailed(uint32_t now);
    // Nothing unsaved any more.
    void reset() { m_pending = false; }
    bool pending() const { return m_pending; }

private:
    bool m_pending = false;
    uint32_t m_first = 0;
    uint32_t m_last = 0;
};

class Autosaver : public QObject {
    Q_OBJECT
public:
    // captionName gives the show's name as the caption shows it. Opens the
    // editor's recovery folder; enabled as the setting says.
    Autosaver(show::ShowDocument& show, std::function<QString()> captionName, QObject* parent = nullptr);
    // Waits for a write that runs.
    ~Autosaver() override;

    // After every change of the show.
    void changed();
    // The show was saved, or a new or opened show replaced it: nothing is
    // unsaved, the recovery data goes.
    void saved();
    // The editor closes as the user asked: the recovery data goes and
    // nothing is written any more.
    void closedNormally();
    // Off: nothing is written and the recovery data goes; on again, the
    // next change is written as usual.
    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }

    // Whether there is a recovery folder (none when it could not be made).
    bool hasSlot() const { return m_slot != nullptr; }
    const show::RecoverySlot* slot() const { return m_slot.get(); }

    // Whether a write runs.
    bool busy();
    // Checks the schedule (the timer calls it every 250 ms).
    void poll();
    // For tests: starts a write of the show as it is now (after a write
    // that runs), whatever the schedule says.
    void writeNow();
    // For tests: waits until the write that runs is done.
    void waitUntilWritten();

signals:
    // A write failed (once until one succeeds again): text says so, in
    // German.
    void writeFailed(const QString& text);

private:
    void startWrite();
    // Takes over the outcome of a finished write; true when none runs.
    bool collect();
    void clearData();

    show::ShowDocument& m_show;
    std::function<QString()> m_captionName;
    std::unique_ptr<show::RecoverySlot> m_slot;
    AutosaveSchedule m_schedule;
    QTimer m_timer;
    bool m_enabled = true;
    bool m_closed = false;
    bool m_failing = false;
    // Counts saves and switching off: a failed write of a show saved since
    // is not tried again.
    uint64_t m_generation = 0;
    uint64_t m_writeGeneration = 0;

    // Shared with the writing thread.
    std::thread m_thread;
    std::mutex m_stateMutex;
    bool m_running = false;
    bool m_clearPending = false; // the data goes once the write that runs is done
    bool m_finished = false;     // a write is done and not yet collected
    bool m_ok = true;
    QString m_error;
};

} // namespace editor
