/*
 * Keeps the innermost DialogScript in a file-level pointer, and each script remembers the one it
 * replaced so that scripts nest. ExecDialog records each title and uses up answers front first.
 */
#include "platform/dialogscript.h"

#include <QDialog>

namespace platform {

namespace {
DialogScript* g_script = nullptr;
}

DialogScript::DialogScript(std::initializer_list<Answer> answers) : m_answers(answers), m_previous(g_script)
{
    g_script = this;
}

DialogScript::~DialogScript()
{
    g_script = m_previous;
}

int ExecDialog(QDialog& dialog)
{
    if (!g_script)
        return dialog.exec();
    g_script->m_shown << dialog.windowTitle();
    if (g_script->m_answers.empty())
        return QDialog::Rejected;
    const DialogScript::Answer answer = std::move(g_script->m_answers.front());
    g_script->m_answers.pop_front();
    return answer(dialog);
}

} // namespace platform
