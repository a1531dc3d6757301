#pragma once
// The editor's undo history: the show's content after every user action.
// A state holds its slides by value, sharing every slide that did not
// change with the state before, and their pictures by reference to the
// picture store: a step costs the slides it changed, and no pixels.
//
// The window calls checkpoint() once an action is complete (a click, a
// whole drag, a pause in typing, a command): when the show differs from
// the state the history stands at, a step is recorded, named by what
// changed. Undo and redo put a recorded state back. The history also knows
// whether the show differs from the state it was last saved or opened in.

#include "show/slide.h"

#include <QString>

#include <memory>
#include <vector>

namespace editor {

class ShowHistory {
public:
    // Empties the history; show's content is its first state, and the saved
    // one.
    void reset(const show::ShowDocument& show);
    // Records a step when show differs from the current state; true when it
    // did. name (may be empty) is the action's name, otherwise one is found
    // from what changed.
    bool checkpoint(const show::ShowDocument& show, const QString& name = QString());

    // Whether show differs from the state the history stands at.
    bool differs(const show::ShowDocument& show) const;

    bool canUndo() const { return m_position > 0; }
    bool canRedo() const { return m_position + 1 < m_states.size(); }
    // The name of the step undo or redo would take back or do again ("" when
    // there is none).
    QString undoName() const;
    QString redoName() const;
    // Puts the state before (after) the step back into show. touched gets the
    // slides the step changed, as indexes into the show as it is now. False
    // when there was no step (or no memory: the show stays as it was).
    bool undo(show::ShowDocument& show, std::vector<int32_t>* touched = nullptr);
    bool redo(show::ShowDocument& show, std::vector<int32_t>* touched = nullptr);

    // The current state is the one on disk.
    void markSaved() { m_saved = m_position; }
    // No state of the history is on disk (a show brought back after a
    // crash).
    void markUnsaved() { m_saved = kNone; }
    // Whether the current state differs from the one last saved or opened.
    // A change not yet checkpointed is not counted; the caller checkpoints
    // first.
    bool modified() const { return m_saved != m_position; }

    size_t stateCount() const { return m_states.size(); }
    ShowHistory();
    ~ShowHistory();
    ShowHistory(const ShowHistory&) = delete;
    ShowHistory& operator=(const ShowHistory&) = delete;

private:
    struct SlideCopy;
    struct State;
    bool moveTo(size_t position, show::ShowDocument& show, std::vector<int32_t>* touched);

    std::vector<std::unique_ptr<State>> m_states;
    size_t m_position = 0;
    // The saved state's place; none when it was dropped from the history.
    size_t m_saved = 0;
    static constexpr size_t kNone = size_t(-1);
};


} // namespace editor
