#pragma once
// Running the program's own modal dialogs (a position, a font), so tests can
// answer them: while a DialogScript exists, ExecDialog hands each dialog,
// set up as the user would see it, to the script's next answer instead of
// showing it. The answer may set the dialog's controls and returns the
// dialog's result (QDialog::Accepted or Rejected); with no answer left the
// dialog is rejected.

#include <QStringList>

#include <deque>
#include <functional>
#include <initializer_list>

class QDialog;

namespace platform {

int ExecDialog(QDialog& dialog);

class DialogScript {
public:
    using Answer = std::function<int(QDialog&)>;
    DialogScript(std::initializer_list<Answer> answers = {});
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    void answer(Answer a) { m_answers.push_back(std::move(a)); }
    // The dialogs shown so far, by their window titles.
    const QStringList& shown() const { return m_shown; }

private:
    friend int ExecDialog(QDialog&);
    std::deque<Answer> m_answers;
    QStringList m_shown;
    DialogScript* m_previous = nullptr;
};

} // namespace platform
