/*
 * Shows a message to the user as a modal box, or records it or prints it instead, and returns
 * which answer was chosen. MessageBox first turns the button set into an ordered list of answers
 * with German labels. When a MessageBoxScript is installed through g_script, the box is recorded
 * and answered from the script's queue. In a program without widgets, the text goes to standard
 * error. Otherwise a QMessageBox is built with one button per choice. Scripts form a stack: each
 * constructor links the one installed before it, and each destructor restores that one, so scripts
 * must be destroyed in the reverse order of their creation.
 */
#include "platform/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <cstdio>

namespace platform {

namespace {
// The innermost live script, or null when boxes are really shown.
MessageBoxScript* g_script = nullptr;

struct ButtonText {
    MsgAnswer answer;
    const char* text;
};

// The front entry is the box's default answer on every path: scripted with an empty queue,
// headless, and as the Qt default button.
std::vector<ButtonText> buttonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return {{MsgAnswer::Ok, "OK"}};
    case MsgButtons::OkCancel: return {{MsgAnswer::Ok, "OK"}, {MsgAnswer::Cancel, "Abbrechen"}};
    case MsgButtons::AbortRetryIgnore:
        return {{MsgAnswer::Abort, "&Abbrechen"}, {MsgAnswer::Retry, "&Wiederholen"},
                {MsgAnswer::Ignore, "&Ignorieren"}};
    case MsgButtons::YesNoCancel:
        return {{MsgAnswer::Yes, "&Ja"}, {MsgAnswer::No, "&Nein"}, {MsgAnswer::Cancel, "Abbrechen"}};
    case MsgButtons::YesNo: return {{MsgAnswer::Yes, "&Ja"}, {MsgAnswer::No, "&Nein"}};
    case MsgButtons::RetryCancel:
        return {{MsgAnswer::Retry, "&Wiederholen"}, {MsgAnswer::Cancel, "Abbrechen"}};
    case MsgButtons::SaveOkCancel:
        return {{MsgAnswer::Save, "&Speichern"}, {MsgAnswer::Ok, "OK"}, {MsgAnswer::Cancel, "Abbrechen"}};
    }
    // Reached only for a value outside the enum, and falls back to a single OK.
    return {{MsgAnswer::Ok, "OK"}};
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// The answer when clickedButton() matches none of the buttons made: No for YesNo, Abort for
// AbortRetryIgnore, Ok for Ok, and Cancel for every other set.
MsgAnswer escapeAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return MsgAnswer::Ok;
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
    default: return MsgAnswer::Cancel;
    }
}
} // namespace

// Pushes this script by remembering the one installed before it, so that the destructor can
// reinstate it.
MessageBoxScript::MessageBoxScript() : m_previous(g_script)
{
    g_script = this;
}

MessageBoxScript::~MessageBoxScript()
{
    g_script = m_previous;
}

QStringList MessageBoxScript::texts() const
{
    QStringList list;
    for (const auto& m : m_shown)
        list << m.text;
    return list;
}

MsgAnswer MessageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons)
{
    const auto choices = buttonsOf(buttons);
    if (g_script) {
        // With the queue empty the first button answers, e.g. Yes for YesNoCancel.
        MsgAnswer answer = choices.front().answer;
        if (!g_script->m_answers.empty()) {
            answer = g_script->m_answers.front();
            g_script->m_answers.pop_front();
        }
        g_script->m_shown.push_back({text, caption, icon, buttons, answer});
        return answer;
    }

    // A core application without widgets, or no application at all, cannot show a box, so the text
    // is printed and the first button answers.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return choices.front().answer;
    }

    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    std::vector<std::pair<QAbstractButton*, MsgAnswer>> made;
    for (const auto& choice : choices) {
        // Cancel and No take the reject role; every other answer takes the accept role.
        const auto role = (choice.answer == MsgAnswer::Cancel || choice.answer == MsgAnswer::No)
                              ? QMessageBox::RejectRole
                              : QMessageBox::AcceptRole;
        made.emplace_back(box.addButton(QString::fromUtf8(choice.text), role), choice.answer);
    }
    // The first choice becomes the default button, matching the scripted and headless answers.
    box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
    box.exec();
    for (const auto& [button, answer] : made) {
        if (box.clickedButton() == button)
            return answer;
    }
    return escapeAnswer(buttons);
}

} // namespace platform
