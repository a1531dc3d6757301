#pragma once
// Both programs speak German whatever language the system is set to. While
// a GermanLanguage lives, Qt's own texts (the buttons and labels of the
// standard dialogs, the column names of file lists) come from Qt's German
// translation (qtbase_de from Qt's translations folder), and QLocale's
// default is German, so numbers, sizes, dates and file types are shown the
// German way. The C library's locale is not touched: numbers the programs
// write into files keep their '.'.
//
// Each program makes one at start, after its QApplication; destroying it
// puts back the translation and default locale there were before.

#include <QLocale>

#include <memory>

class QTranslator;

namespace platform {

class GermanLanguage {
public:
    GermanLanguage();
    ~GermanLanguage();
    GermanLanguage(const GermanLanguage&) = delete;
    GermanLanguage& operator=(const GermanLanguage&) = delete;

    // Whether Qt's German texts were found and are in use.
    bool translated() const { return m_translator != nullptr; }

private:
    std::unique_ptr<QTranslator> m_translator;
    QLocale m_previous;
};

} // namespace platform
